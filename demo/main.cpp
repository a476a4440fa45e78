// zolvue-demo: runs the demo site until SIGTERM or SIGINT.
#include "demo_site.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include <pthread.h>

namespace {

// Distinct from 1, which main returns when the port cannot be opened, so a script can tell the two
// apart.
constexpr int kUsageError = 2;

// The stream is a parameter because --help prints to standard output and a usage error to standard
// error. State names and default directories come from the code that uses them, so the text
// follows changes there.
void PrintUsage(std::ostream& out) {
  out << "usage: zolvue-demo [--port N] [--version-state STATE] [--root DIR] [--films DIR]\n"
         "  --port N               port on 127.0.0.1 (default 0: pick a free one)\n"
         "  --version-state STATE  what /zvpcs.asp answers: ";
  bool first = true;
  for (auto name : zolvue::demo::VersionStateNames()) {
    out << (first ? "" : ", ") << name;
    first = false;
  }
  out << " (default current)\n"
         "  --root DIR             directory of the static files (default "
      << zolvue::demo::DemoSite::DefaultRoot().string()
      << ")\n"
         "  --films DIR            directory of the films, as demo/make_films.sh makes them (default "
      << zolvue::demo::DemoSite::DefaultFilms().string() << ")\n";
}

int UsageError(const std::string& message) {
  std::cerr << "zolvue-demo: " << message << "\n";
  PrintUsage(std::cerr);
  return kUsageError;
}

struct Options {
  int port = 0;
  zolvue::demo::VersionState state = zolvue::demo::VersionState::Current;
  std::filesystem::path root = zolvue::demo::DemoSite::DefaultRoot();
  std::filesystem::path films = zolvue::demo::DemoSite::DefaultFilms();
};

}  // namespace

int main(int argc, char* argv[]) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(std::cout);
      return 0;
    }
    std::string_view name = arg;
    std::string_view value;
    bool hasValue = false;
    // Splits at the first '=' only, so "--root=/tmp/a=b" gives the value "/tmp/a=b".
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    // Checked before a value is looked for, so a misspelt option is reported as unknown and not as
    // lacking a value.
    if (name != "--port" && name != "--version-state" && name != "--root" && name != "--films") {
      return UsageError("unknown argument: " + std::string(arg));
    }
    if (!hasValue) {
      if (i + 1 >= argc) {
        return UsageError(std::string(name) + " needs a value");
      }
      // The next argument is taken as the value whatever it looks like, and the increment keeps
      // the loop from reading it as an option.
      value = argv[++i];
    }
    if (name == "--port") {
      int port = -1;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      // from_chars stops at the first character that does not fit, so "80x" yields 80 and only the
      // end test catches it. 70000 parses and fails the range test; a number too big for int sets
      // ec.
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
        return UsageError("invalid port: " + std::string(value));
      }
      options.port = port;
    } else if (name == "--version-state") {
      const auto state = zolvue::demo::ParseVersionState(value);
      if (!state) {
        return UsageError("unknown version state: " + std::string(value));
      }
      options.state = *state;
    } else {
      auto& dir = name == "--root" ? options.root : options.films;
      dir = std::filesystem::path(value);
      std::error_code ec;
      if (value.empty() || !std::filesystem::is_directory(dir, ec)) {
        return UsageError("not a directory: " + std::string(value));
      }
    }
  }

  // Writing to a client that went away must not kill the server.
  std::signal(SIGPIPE, SIG_IGN);
  // Block the stop signals in every thread and take them synchronously below,
  // so shutdown runs as ordinary code rather than inside a signal handler.
  sigset_t stopSignals;
  // This must come before the site is made: threads inherit the mask of the thread that starts
  // them. A server thread with SIGTERM unblocked could take the signal, and its default action
  // would end the process without Stop().
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  zolvue::demo::DemoSite site(options.root, options.films);
  site.SetVersionState(options.state);
  // endl flushes, so each request shows at once even when the output goes to a pipe or a file.
  site.SetRequestLog([](const std::string& line) { std::cout << line << std::endl; });
  if (!site.Start(options.port)) {
    std::cerr << "zolvue-demo: cannot listen on 127.0.0.1:" << options.port << "\n";
    return 1;
  }
  // Port() is printed rather than the option, because port 0 asks for a free one and only the
  // server knows which it got.
  std::cout << "zolvue-demo listening on http://127.0.0.1:" << site.Port() << std::endl;

  int received = 0;
  // sigwait returns nonzero on an error, not on a signal, so the loop tries again until one of the
  // two signals has arrived.
  while (sigwait(&stopSignals, &received) != 0) {
  }
  site.Stop();
  return 0;
}
