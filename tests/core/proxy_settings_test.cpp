#include "core/proxy_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace zolvue::core {
namespace {

using Kind = ProxyServer::Kind;

TEST(ProxySettingsTest, ProxiesParseAsTheDesktopsAndTheEnvironmentWriteThem) {
  const struct {
    const char* text;
    std::optional<ProxyServer> proxy;
  } cases[] = {
      {"http://127.0.0.1:3128/", ProxyServer{Kind::Http, "127.0.0.1", 3128}},
      {"proxy.example:8080", ProxyServer{Kind::Http, "proxy.example", 8080}},
      {"http://proxy.example 8080", ProxyServer{Kind::Http, "proxy.example", 8080}},  // KDE's way
      {"socks5://127.0.0.1:1080", ProxyServer{Kind::Socks5, "127.0.0.1", 1080}},
      {"socks5h://127.0.0.1", ProxyServer{Kind::Socks5, "127.0.0.1", 1080}},
      {"socks://127.0.0.1:1080", ProxyServer{Kind::Socks5, "127.0.0.1", 1080}},  // as the desktops mean it
      {"socks4://127.0.0.1:1080", ProxyServer{Kind::Socks4, "127.0.0.1", 1080}},
      {"http://user:secret@proxy.example:3128", ProxyServer{Kind::Http, "proxy.example", 3128}},
      {"http://[::1]:3128", ProxyServer{Kind::Http, "::1", 3128}},
      {"proxy.example", ProxyServer{Kind::Http, "proxy.example", 80}},
      {"ftp://proxy.example:21", std::nullopt},
      {"proxy.example:99999", std::nullopt},
      {"proxy.example:80,evil", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseProxy(c.text, Kind::Http), c.proxy) << c.text;
  EXPECT_EQ(ProxyServer({Kind::Http, "::1", 3128}).Name(), "[::1]:3128");
}

TEST(ProxySettingsTest, TheDesktopIsTheOneWhoseSettingsABrowserThereReads) {
  EXPECT_EQ(ProxyDesktopOf("GNOME"), ProxyDesktop::Gnome);
  EXPECT_EQ(ProxyDesktopOf("ubuntu:GNOME"), ProxyDesktop::Gnome);
  EXPECT_EQ(ProxyDesktopOf("X-Cinnamon"), ProxyDesktop::Gnome);
  EXPECT_EQ(ProxyDesktopOf("KDE"), ProxyDesktop::Kde);
  EXPECT_EQ(ProxyDesktopOf("XFCE"), ProxyDesktop::Other);
  EXPECT_EQ(ProxyDesktopOf(""), ProxyDesktop::Other);
}

// GNOME's settings become the engine's switches, as Chromium itself reads them where it can.
TEST(ProxySettingsTest, GnomeSettingsBecomeTheEnginesSwitches) {
  using Host = GnomeProxySettings::Host;
  // gsettings' keys: mode, the hosts (http, https, socks), ignore-hosts, use-same-proxy, autoconfig-url.
  const auto gnome = [](std::string mode, Host http, Host https, Host socks, std::vector<std::string> ignore = {}, bool same = false, std::string pac = "") {
    GnomeProxySettings settings;
    settings.mode = std::move(mode);
    settings.http = std::move(http);
    settings.https = std::move(https);
    settings.socks = std::move(socks);
    settings.ignoreHosts = std::move(ignore);
    settings.useSameProxy = same;
    settings.autoconfigUrl = std::move(pac);
    return settings;
  };
  const Host none;
  const struct {
    const char* what;
    GnomeProxySettings settings;
    std::vector<std::string> switches;
  } cases[] = {
      {"none", gnome("none", {"127.0.0.1", 3128}, none, none), {"--no-proxy-server"}},
      {"manual HTTP",
       gnome("manual", {"127.0.0.1", 3128}, none, none, {"localhost", "127.0.0.0/8", "::1"}),
       {"--proxy-server=http=http://127.0.0.1:3128", "--proxy-bypass-list=localhost,127.0.0.0/8,::1"}},
      {"manual SOCKS alone, names resolved by the proxy", gnome("manual", none, none, {"127.0.0.1", 1080}), {"--proxy-server=socks5://127.0.0.1:1080"}},
      {"every kind, SOCKS for the rest", gnome("manual", {"h", 1}, {"s", 2}, {"k", 3}), {"--proxy-server=http=http://h:1;https=http://s:2;socks=socks5://k:3"}},
      {"the same proxy for all", gnome("manual", {"h", 1}, none, {"k", 3}, {}, true), {"--proxy-server=http=http://h:1;https=http://h:1"}},
      {"manual with no host", gnome("manual", none, none, none), {"--no-proxy-server"}},
      {"a bypass entry that would split the switches",
       gnome("manual", {"h", 1}, none, none, {"a b", "ok"}),
       {"--proxy-server=http=http://h:1", "--proxy-bypass-list=ok"}},
      {"automatic", gnome("auto", none, none, none, {}, false, "http://127.0.0.1:8000/proxy.pac"), {"--proxy-pac-url=http://127.0.0.1:8000/proxy.pac"}},
      {"automatic, asking the network", gnome("auto", none, none, none), {"--proxy-auto-detect"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ProxySwitches(FromGnome(c.settings)), c.switches) << c.what;
  EXPECT_TRUE(NamesProxySwitches("--lang=zh-CN --proxy-server=socks5://h:1"));
  EXPECT_TRUE(NamesProxySwitches("--no-proxy-server"));
  EXPECT_FALSE(NamesProxySwitches("--lang=zh-CN --process-per-site"));
}

TEST(ProxySettingsTest, KdeAndTheEnvironmentAreReadInTheEnginesOrder) {
  const auto kde = FromKde(
      "[Proxy Settings]\nNoProxyFor=localhost,.intranet\nProxyType=1\nhttpProxy=http://127.0.0.1 3128\nhttpsProxy=http://127.0.0.1 3129\n"
      "socksProxy=socks://127.0.0.1 1080\n\n[Other]\nProxyType=0\n");
  ASSERT_TRUE(kde);
  EXPECT_EQ(kde->http, (ProxyServer{Kind::Http, "127.0.0.1", 3128}));
  EXPECT_EQ(kde->https, (ProxyServer{Kind::Http, "127.0.0.1", 3129}));
  EXPECT_EQ(kde->bypass, (std::vector<std::string>{"localhost", ".intranet"}));
  EXPECT_EQ(FromKde("[Proxy Settings]\nProxyType=2\nProxy Config Script=http://h/p.pac\n")->pacUrl, "http://h/p.pac");
  EXPECT_EQ(FromKde("[Proxy Settings]\nProxyType=4\n"), std::nullopt);  // the environment's
  EXPECT_EQ(FromKde("")->mode, ProxyConfig::Mode::Direct);

  const auto env = [](std::map<std::string, std::string, std::less<>> values) {
    return FromEnvironment([values](std::string_view name) -> std::optional<std::string> {
      const auto found = values.find(name);
      return found == values.end() ? std::nullopt : std::optional(found->second);
    });
  };
  EXPECT_EQ(env({{"all_proxy", "socks5://127.0.0.1:1080"}, {"http_proxy", "http://h:1"}}).socks, (ProxyServer{Kind::Socks5, "127.0.0.1", 1080}));
  EXPECT_EQ(env({{"HTTPS_PROXY", "h:2"}}).https, (ProxyServer{Kind::Http, "h", 2}));
  EXPECT_EQ(env({{"SOCKS_SERVER", "k:3"}}).socks, (ProxyServer{Kind::Socks5, "k", 3}));
  EXPECT_EQ(env({{"auto_proxy", "http://h/p.pac"}}).pacUrl, "http://h/p.pac");
  EXPECT_EQ(env({{"no_proxy", "*"}}).mode, ProxyConfig::Mode::Direct);
  EXPECT_EQ(env({{"http_proxy", "h:1"}, {"no_proxy", "example.com,.intranet,10.0.0.0/8"}}).bypass,
            (std::vector<std::string>{"*example.com", "*.intranet", "10.0.0.0/8"}));
  EXPECT_EQ(env({}).mode, ProxyConfig::Mode::Direct);
}

// Which proxy a page went to, as the words on a failure name it.
TEST(ProxySettingsTest, TheProxyNamedIsTheOneThePageWentTo) {
  ProxyConfig manual;
  manual.mode = ProxyConfig::Mode::Manual;
  manual.http = ProxyServer{Kind::Http, "127.0.0.1", 3128};
  manual.socks = ProxyServer{Kind::Socks5, "127.0.0.1", 1080};
  manual.bypass = {".intranet", "10.0.0.0/8", "plain.example"};
  const struct {
    const char* scheme;
    const char* host;
    std::optional<std::string> name;
  } cases[] = {
      {"http", "zolvue.test", "127.0.0.1:3128"}, {"https", "zolvue.test", "127.0.0.1:1080"},  // no HTTPS proxy: SOCKS serves the rest
      {"http", "video.intranet", std::nullopt},  {"http", "intranet", std::nullopt},          {"http", "10.1.2.3", std::nullopt},
      {"http", "11.1.2.3", "127.0.0.1:3128"},    {"http", "www.plain.example", std::nullopt}, {"http", "notplain.example", "127.0.0.1:3128"},
      {"http", "localhost", std::nullopt},  // the engine never sends loopback to a proxy
      {"http", "127.0.0.1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ProxyNameFor(manual, c.scheme, c.host), c.name) << c.scheme << "://" << c.host;
  EXPECT_EQ(ProxyNameFor(AutomaticProxy("http://h/p.pac"), "http", "zolvue.test"), "自动配置 http://h/p.pac");
  EXPECT_EQ(ProxyNameFor(ProxyConfig{}, "http", "zolvue.test"), std::nullopt);
}

}  // namespace
}  // namespace zolvue::core
