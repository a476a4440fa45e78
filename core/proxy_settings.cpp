/*
 * Turns proxy settings from GNOME values, a KDE configuration text or environment variables into
 * one ProxyConfig, and that config into engine switches or the proxy for a given address. The
 * three readers pass each server through ParseProxy and build manual configs with Manual, so
 * defaults and refusals are the same for all. ProxySwitches writes the config out for the engine,
 * while ProxyFor and ProxyNameFor work out from the same config which proxy a page would use. The
 * functions share no state.
 */
#include "core/proxy_settings.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <utility>

namespace zolvue::core {
namespace {

// Taken when a proxy text gives no port; both SOCKS versions use 1080.
constexpr int kHttpPort = 80;
constexpr int kSocksPort = 1080;

// Changes ASCII letters only, so the result does not depend on the C locale and the bytes of UTF-8
// text pass through unchanged.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return lower;
}

// The result is a view into `text`, which must outlive it. Blank input gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Cuts at any one character of `separators`, trims each piece and drops empty ones: "a, ,b" cut at
// "," gives "a" and "b". The pieces are copies, and callers rely on it: some pass a temporary
// string in a range-for, where views would outlive their text.
std::vector<std::string> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find_first_of(separators, at);
    if (end == std::string_view::npos) end = text.size();
    const auto part = Trimmed(text.substr(at, end - at));
    if (!part.empty()) parts.emplace_back(part);
    at = end + 1;
  }
  return parts;
}

// The whole text must be a number from 1 to 65535: "80x", "0", "-1", an empty text and a number
// too large for int all give nullopt.
std::optional<int> Port(std::string_view text) {
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port <= 0 || port > 65535) return std::nullopt;
  return port;
}

// Nothing that would split the engine's switches or its lists of rules.
bool Plain(std::string_view text) { return !text.empty() && text.find_first_of(" \t\r\n,;\"'") == std::string_view::npos; }

// A port of zero or less is left out of the text, so that ParseProxy fills in the default:
// "proxy.lan" with port 0 becomes proxy.lan:80 for HTTP.
std::optional<ProxyServer> FromHost(const GnomeProxySettings::Host& host, ProxyServer::Kind kind) {
  if (host.host.empty()) return std::nullopt;
  return ParseProxy(host.port > 0 ? host.host + ":" + std::to_string(host.port) : host.host, kind);
}

bool IsLoopback(std::string_view host) {
  const std::string lower = Lower(host);
  return lower == "localhost" || lower.ends_with(".localhost") || lower.starts_with("127.") || lower == "::1" || lower == "[::1]";
}

std::optional<unsigned> Ipv4(std::string_view text) {
  const auto parts = Split(text, ".");
  if (parts.size() != 4 || text.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
  unsigned address = 0;
  for (const auto& part : parts) {
    const auto value = Port(part);
    // Port refuses 0, which is a valid octet, so it is dealt with before `value` is tested.
    if (part == "0") {
      address <<= 8;
      continue;
    }
    if (!value || *value > 255) return std::nullopt;
    address = (address << 8) | static_cast<unsigned>(*value);
  }
  return address;
}

// A bypass entry as the desktops and no_proxy write them, matched the way the engine matches
// them closely enough to tell which proxy a page went to: "*", "<local>", an address range
// ("10.0.0.0/8"), and names matched as themselves or any name under them (".example.com",
// "*.example.com", "example.com").
bool Bypasses(std::string_view entry, std::string_view host) {
  std::string rule = Lower(entry);
  // The scheme goes first, since its slashes would otherwise make the entry look like an address
  // range below.
  if (const auto scheme = rule.find("://"); scheme != std::string::npos) rule.erase(0, scheme + 3);
  if (rule == "*") return true;
  const std::string name = Lower(host);
  if (rule == "<local>") return name.find('.') == std::string::npos;
  if (const auto slash = rule.find('/'); slash != std::string::npos) {
    const auto network = Ipv4(std::string_view(rule).substr(0, slash));
    const auto bits = Port(std::string_view(rule).substr(slash + 1));
    const auto address = Ipv4(name);
    if (!network || !address || !bits || *bits > 32) return false;
    const unsigned mask = *bits == 0 ? 0u : ~0u << (32 - *bits);
    return (*network & mask) == (*address & mask);
  }
  // A port in the entry is dropped: "example.com:8080" covers example.com on every port. More than
  // one colon means an IPv6 address, which stays whole.
  if (const auto colon = rule.rfind(':'); colon != std::string::npos && rule.find(':') == colon) rule.erase(colon);
  if (rule.starts_with("*.")) rule.erase(0, 1);
  if (rule.starts_with(".")) return name.ends_with(rule) || name == rule.substr(1);
  // A star with no dot after it matches a bare ending: "*example.com" also covers myexample.com.
  // FromEnvironment writes no_proxy names this way.
  if (rule.starts_with("*")) return name.ends_with(rule.substr(1));
  // The added dot keeps "example.com" from matching myexample.com.
  return name == rule || name.ends_with("." + rule);
}

// The per-scheme proxies with SOCKS for the rest, as Chromium makes them of desktop settings.
ProxyConfig Manual(std::optional<ProxyServer> http, std::optional<ProxyServer> https, std::optional<ProxyServer> socks, std::vector<std::string> bypass) {
  ProxyConfig config;
  // With no usable proxy the bypass list is dropped and the default config returned, so a Manual
  // config built here holds at least one proxy.
  if (!http && !https && !socks) return config;
  config.mode = ProxyConfig::Mode::Manual;
  config.http = std::move(http);
  config.https = std::move(https);
  config.socks = std::move(socks);
  config.bypass = std::move(bypass);
  return config;
}

// The value of `key` in the [Proxy Settings] group of a KDE configuration file.
std::optional<std::string> KdeValue(std::string_view text, std::string_view key) {
  bool inGroup = false;
  std::optional<std::string> found;
  // Reads on after a match, so a repeated key takes its last value.
  for (const auto& line : Split(text, "\n")) {
    if (line.starts_with("[")) {
      inGroup = line == "[Proxy Settings]";
      continue;
    }
    if (!inGroup) continue;
    // The first '=' divides key from value, so the value may hold more of them, as a script
    // address with a query does.
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string_view name = Trimmed(std::string_view(line).substr(0, equals));
    // KDE marks values locked or for a locale in brackets after the key.
    if (const auto bracket = name.find('['); bracket != std::string_view::npos) name = Trimmed(name.substr(0, bracket));
    if (name == key) found = std::string(Trimmed(std::string_view(line).substr(equals + 1)));
  }
  return found;
}

}  // namespace

ProxyConfig AutomaticProxy(std::string pacUrl) {
  ProxyConfig config;
  config.mode = ProxyConfig::Mode::Automatic;
  config.pacUrl = std::move(pacUrl);
  return config;
}

std::string ProxyServer::Name() const {
  // ParseProxy stores a bracketed IPv6 host without its brackets. They return here to keep the
  // address apart from the port: ::1 gives [::1]:1080.
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string ProxyServer::Uri() const {
  switch (kind) {
    case Kind::Socks4:
      return "socks4://" + Name();
    case Kind::Socks5:
      return "socks5://" + Name();
    case Kind::Http:
      break;
  }
  return "http://" + Name();
}

std::optional<ProxyServer> ParseProxy(std::string_view text, ProxyServer::Kind fallback) {
  std::string_view rest = Trimmed(text);
  ProxyServer proxy;
  proxy.kind = fallback;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    const std::string name = Lower(rest.substr(0, scheme));
    if (name == "http")
      proxy.kind = ProxyServer::Kind::Http;
    else if (name == "socks5" || name == "socks5h" || name == "socks")  // the desktops' socks:// is SOCKS5
      proxy.kind = ProxyServer::Kind::Socks5;
    else if (name == "socks4" || name == "socks4a")
      proxy.kind = ProxyServer::Kind::Socks4;
    else
      return std::nullopt;  // https:// proxies and the like: not one the desktops set
    rest = rest.substr(scheme + 3);
  }
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) rest = rest.substr(0, slash);
  // The login must go before the port is looked for: its own colon would make two, and the
  // single-colon test below would then miss the port.
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);  // a login is the engine's to ask
  std::string_view port;
  if (const auto space = rest.find(' '); space != std::string_view::npos) {  // KDE's "host port"
    port = Trimmed(rest.substr(space + 1));
    rest = rest.substr(0, space);
  } else if (rest.starts_with("[")) {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    if (close + 1 < rest.size() && rest[close + 1] == ':') port = rest.substr(close + 2);
    rest = rest.substr(1, close - 1);
  } else if (const auto colon = rest.rfind(':'); colon != std::string_view::npos && rest.find(':') == colon) {
    // Reached only with exactly one colon. A bare IPv6 address such as fe80::1 has more, so it
    // stays whole as the host and gets the default port.
    port = rest.substr(colon + 1);
    rest = rest.substr(0, colon);
  }
  if (!Plain(rest)) return std::nullopt;
  proxy.host = std::string(rest);
  if (port.empty()) {
    proxy.port = proxy.kind == ProxyServer::Kind::Http ? kHttpPort : kSocksPort;
  } else {
    const auto number = Port(port);
    if (!number) return std::nullopt;
    proxy.port = *number;
  }
  return proxy;
}

ProxyDesktop ProxyDesktopOf(std::string_view currentDesktop) {
  // The first known name decides: "ubuntu:GNOME" passes over ubuntu and gives Gnome.
  for (const auto& name : Split(currentDesktop, ":")) {
    const std::string lower = Lower(name);
    if (lower == "kde") return ProxyDesktop::Kde;
    if (lower == "gnome" || lower == "unity" || lower == "x-cinnamon" || lower == "pantheon" || lower == "deepin" || lower == "ukui" || lower == "budgie")
      return ProxyDesktop::Gnome;
  }
  return ProxyDesktop::Other;
}

ProxyConfig FromGnome(const GnomeProxySettings& settings) {
  if (settings.mode == "auto") return AutomaticProxy(settings.autoconfigUrl);
  if (settings.mode != "manual") return {};
  auto http = FromHost(settings.http, ProxyServer::Kind::Http);
  auto https = FromHost(settings.https, ProxyServer::Kind::Http);
  auto socks = FromHost(settings.socks, ProxyServer::Kind::Socks5);
  std::vector<std::string> bypass;
  for (const auto& host : settings.ignoreHosts)
    if (Plain(host)) bypass.push_back(host);
  // The HTTP server then serves https too, and the SOCKS entry is ignored. When the HTTP host is
  // empty or cannot be parsed, the separate entries are used instead.
  if (settings.useSameProxy && http) return Manual(http, http, std::nullopt, std::move(bypass));
  return Manual(std::move(http), std::move(https), std::move(socks), std::move(bypass));
}

std::optional<ProxyConfig> FromKde(std::string_view kioslaverc) {
  const auto type = KdeValue(kioslaverc, "ProxyType");
  // A missing type counts as "0", no proxy. Types other than "0" to "3" give nullopt, which a
  // caller can tell apart from the default config.
  if (!type || *type == "0") return ProxyConfig{};
  if (*type == "2") return AutomaticProxy(KdeValue(kioslaverc, "Proxy Config Script").value_or(""));
  if (*type == "3") return AutomaticProxy("");
  if (*type != "1") return std::nullopt;
  const auto proxy = [&](std::string_view key, ProxyServer::Kind kind) -> std::optional<ProxyServer> {
    const auto value = KdeValue(kioslaverc, key);
    return value && !value->empty() ? ParseProxy(*value, kind) : std::nullopt;
  };
  std::vector<std::string> bypass;
  for (const auto& host : Split(KdeValue(kioslaverc, "NoProxyFor").value_or(""), ", "))
    if (Plain(host)) bypass.push_back(host);
  return Manual(proxy("httpProxy", ProxyServer::Kind::Http), proxy("httpsProxy", ProxyServer::Kind::Http), proxy("socksProxy", ProxyServer::Kind::Socks5),
                std::move(bypass));
}

// Sources in falling order: auto_proxy, all_proxy, http_proxy with https_proxy, then SOCKS_SERVER.
// An all_proxy that is empty or cannot be parsed lets the next ones count, but auto_proxy decides
// as soon as it is set; when empty, it leads to auto-detection.
ProxyConfig FromEnvironment(const std::function<std::optional<std::string>(std::string_view)>& variable) {
  // Each name in small letters, else in capitals, as the engine looks them up.
  const auto get = [&](std::string_view name) {
    // A variable that is set but empty still counts as found, so an empty http_proxy hides
    // HTTP_PROXY.
    if (auto value = variable(name)) return value;
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    return variable(upper);
  };
  if (const auto pac = get("auto_proxy")) return AutomaticProxy(*pac);
  const auto proxy = [&](std::string_view name, ProxyServer::Kind kind) -> std::optional<ProxyServer> {
    const auto value = get(name);
    return value && !value->empty() ? ParseProxy(*value, kind) : std::nullopt;
  };
  // no_proxy's names match any name that ends with them, as the engine reads them there.
  std::vector<std::string> bypass;
  for (auto& entry : Split(get("no_proxy").value_or(""), ", ")) {
    const bool address = entry.find_first_not_of("0123456789.:/[]") == std::string::npos;
    bypass.push_back(entry == "*" || entry.starts_with("*") || address ? entry : "*" + entry);
  }
  if (auto all = proxy("all_proxy", ProxyServer::Kind::Http)) {
    if (all->kind == ProxyServer::Kind::Http) return Manual(all, all, std::nullopt, std::move(bypass));
    // A SOCKS server goes in the socks place alone, which ProxyFor uses for any scheme without a
    // proxy of its own.
    return Manual(std::nullopt, std::nullopt, all, std::move(bypass));
  }
  auto http = proxy("http_proxy", ProxyServer::Kind::Http);
  auto https = proxy("https_proxy", ProxyServer::Kind::Http);
  if (http || https) return Manual(std::move(http), std::move(https), std::nullopt, std::move(bypass));
  const auto version = get("SOCKS_VERSION");
  // Any SOCKS_VERSION but "4", or none at all, means SOCKS5.
  return Manual(std::nullopt, std::nullopt, proxy("SOCKS_SERVER", version == "4" ? ProxyServer::Kind::Socks4 : ProxyServer::Kind::Socks5), std::move(bypass));
}

std::vector<std::string> ProxySwitches(const ProxyConfig& config) {
  switch (config.mode) {
    case ProxyConfig::Mode::Direct:
      return {"--no-proxy-server"};
    case ProxyConfig::Mode::Automatic:
      if (config.pacUrl.empty()) return {"--proxy-auto-detect"};
      // A space, comma, semicolon or quote in the address could split the switch, so the engine is
      // told to go direct instead.
      if (!Plain(config.pacUrl)) return {"--no-proxy-server"};
      return {"--proxy-pac-url=" + config.pacUrl};
    case ProxyConfig::Mode::Manual:
      break;
  }
  std::string rules;
  if (!config.http && !config.https && config.socks) {
    rules = config.socks->Uri();
  } else {
    const auto add = [&](std::string_view key, const std::optional<ProxyServer>& proxy) {
      if (!proxy) return;
      if (!rules.empty()) rules += ';';
      rules += std::string(key) + "=" + proxy->Uri();
    };
    add("http", config.http);
    add("https", config.https);
    add("socks", config.socks);
  }
  std::vector<std::string> switches{"--proxy-server=" + rules};
  std::string bypass;
  for (const auto& host : config.bypass)
    if (Plain(host)) bypass += (bypass.empty() ? "" : ",") + host;
  if (!bypass.empty()) switches.push_back("--proxy-bypass-list=" + bypass);
  return switches;
}

bool NamesProxySwitches(std::string_view switches) {
  for (const auto& one : Split(switches, " "))
    if (one.starts_with("--proxy-server") || one.starts_with("--proxy-pac-url") || one.starts_with("--no-proxy-server") ||
        one.starts_with("--proxy-auto-detect"))
      return true;
  return false;
}

// Gives nullopt both for a direct connection and for an automatic config, whose choice of server
// is not known here. Loopback hosts skip the proxy whatever the bypass list says.
std::optional<ProxyServer> ProxyFor(const ProxyConfig& config, std::string_view scheme, std::string_view host) {
  if (config.mode != ProxyConfig::Mode::Manual || IsLoopback(host)) return std::nullopt;
  for (const auto& entry : config.bypass)
    if (Bypasses(entry, host)) return std::nullopt;
  const std::string lower = Lower(scheme);
  if (lower == "http" && config.http) return config.http;
  if (lower == "https" && config.https) return config.https;
  // Also reached by http or https when that scheme has no proxy of its own; an empty socks then
  // means direct.
  return config.socks;
}

std::optional<std::string> ProxyNameFor(const ProxyConfig& config, std::string_view scheme, std::string_view host) {
  // A script or detection picks the server at run time, so the answer is a label for the method
  // instead of host and port. The bypass list is not consulted in this mode.
  if (config.mode == ProxyConfig::Mode::Automatic) {
    if (IsLoopback(host)) return std::nullopt;
    return config.pacUrl.empty() ? std::string("自动检测") : "自动配置 " + config.pacUrl;
  }
  const auto proxy = ProxyFor(config, scheme, host);
  if (!proxy) return std::nullopt;
  return proxy->Name();
}

}  // namespace zolvue::core
