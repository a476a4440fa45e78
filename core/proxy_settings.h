#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolvue::core {

// One proxy: how it is spoken to and where it is.
struct ProxyServer {
  enum class Kind { Http, Socks4, Socks5 };
  Kind kind = Kind::Http;
  std::string host;
  int port = 0;

  // host:port, as the user set it and as the words on a failure name it.
  std::string Name() const;
  // As the engine's rules write it: http://host:port, socks5://host:port.
  std::string Uri() const;
  bool operator==(const ProxyServer&) const = default;
};

// How the desktop says pages are to be reached.
struct ProxyConfig {
  enum class Mode { Direct, Manual, Automatic };
  Mode mode = Mode::Direct;
  // Manual: the proxy for each scheme; `socks` serves the schemes that have none of their own.
  std::optional<ProxyServer> http;
  std::optional<ProxyServer> https;
  std::optional<ProxyServer> socks;
  // Hosts (suffixes, patterns, address ranges) reached directly.
  std::vector<std::string> bypass;
  // Automatic: the configuration script's address; empty means the network is asked (WPAD).
  std::string pacUrl;
  bool operator==(const ProxyConfig&) const = default;
};
// A configuration script at `pacUrl`, or the network's (WPAD) when it is empty.
ProxyConfig AutomaticProxy(std::string pacUrl);

// GNOME's proxy settings as org.gnome.system.proxy holds them.
struct GnomeProxySettings {
  struct Host {
    std::string host;
    int port = 0;
  };
  std::string mode;  // none, manual, auto
  std::string autoconfigUrl;
  std::vector<std::string> ignoreHosts;
  bool useSameProxy = false;
  Host http, https, socks;
};

// The desktop whose settings a browser on it reads, from XDG_CURRENT_DESKTOP (and
// KDE_SESSION_VERSION, since older KDE keeps its settings elsewhere).
enum class ProxyDesktop { Gnome, Kde, Other };
ProxyDesktop ProxyDesktopOf(std::string_view currentDesktop);

// GNOME's settings read as Chromium reads them: a SOCKS host is SOCKS5 (names resolved by the
// proxy); with use-same-proxy the HTTP proxy serves every scheme.
ProxyConfig FromGnome(const GnomeProxySettings& settings);

// KDE's ~/.config/kioslaverc; none when it says to use the environment (or says nothing).
std::optional<ProxyConfig> FromKde(std::string_view kioslaverc);

// The environment's http_proxy, https_proxy, all_proxy, no_proxy and auto_proxy (each also in
// capitals), in the engine's order; `variable` gives a variable's value, none when unset. Unlike
// the engine, which reads every proxy in them as the variable's own kind (an HTTP proxy for
// all_proxy=socks5://…), the scheme written is kept, as curl and the desktops keep it.
ProxyConfig FromEnvironment(const std::function<std::optional<std::string>(std::string_view)>& variable);

// The engine's switches that stand for `config`: --proxy-server with --proxy-bypass-list,
// --proxy-pac-url, --proxy-auto-detect or --no-proxy-server.
std::vector<std::string> ProxySwitches(const ProxyConfig& config);
// Whether the user's own engine switches already say how to use proxies.
bool NamesProxySwitches(std::string_view switches);

// The proxy a page at `scheme`://`host` goes to, none when it goes directly: for a configuration
// script, the script itself (which proxy it picks is the script's business).
std::optional<ProxyServer> ProxyFor(const ProxyConfig& config, std::string_view scheme, std::string_view host);
// What the words on a failure name: the proxy's host:port, or the configuration script's address.
std::optional<std::string> ProxyNameFor(const ProxyConfig& config, std::string_view scheme, std::string_view host);

// Parses a proxy as the environment and the desktops write it ("socks5://h:1080", "h:3128",
// "http://h 8080"); `fallback` when it names no scheme. socks:// is SOCKS5, as GNOME and KDE mean
// it; only socks4:// is SOCKS4.
std::optional<ProxyServer> ParseProxy(std::string_view text, ProxyServer::Kind fallback);

}  // namespace zolvue::core
