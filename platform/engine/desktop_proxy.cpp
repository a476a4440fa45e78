#include "platform/engine/desktop_proxy.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace zolvue::platform {
namespace {

constexpr std::string_view kWebRtcThroughProxy = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";

// GSettings, looked up in the system's GIO when the program needs it rather than linked: the
// program runs where GIO is missing, and then there are no GNOME settings to read.
class Gio {
 public:
  static Gio* Get() {
    static std::unique_ptr<Gio> gio = Load();
    return gio.get();
  }

  // A GSettings object for `schema`, or null when the schema is not installed.
  void* Settings(const char* schema) const {
    void* source = schemaSourceDefault_();
    void* found = source ? schemaLookup_(source, schema, 1) : nullptr;
    if (!found) return nullptr;
    schemaUnref_(found);
    return settingsNew_(schema);
  }
  // Whether settings are kept anywhere: without a back end (dconf) GSettings hands out defaults.
  bool Stored() const {
    void* backend = backendDefault_();
    const char* type = backend ? typeName_(backend) : nullptr;
    return type && std::string_view(type) != "GMemorySettingsBackend" && std::string_view(type) != "GNullSettingsBackend";
  }
  std::string String(void* settings, const char* key) const {
    char* value = getString_(settings, key);
    std::string text = value ? value : "";
    free_(value);
    return text;
  }
  int Int(void* settings, const char* key) const { return getInt_(settings, key); }
  bool Boolean(void* settings, const char* key) const { return getBoolean_(settings, key) != 0; }
  std::vector<std::string> Strings(void* settings, const char* key) const {
    char** values = getStrv_(settings, key);
    std::vector<std::string> list;
    for (char** at = values; at && *at; ++at) list.emplace_back(*at);
    strfreev_(values);
    return list;
  }
  void OnChanged(void* settings, void (*callback)()) const { signalConnect_(settings, "changed", callback, nullptr, nullptr, 0); }

 private:
  static std::unique_ptr<Gio> Load() {
    void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto gio = std::make_unique<Gio>();
    const bool found = Find(library, "g_settings_schema_source_get_default", gio->schemaSourceDefault_) &&
                       Find(library, "g_settings_schema_source_lookup", gio->schemaLookup_) && Find(library, "g_settings_schema_unref", gio->schemaUnref_) &&
                       Find(library, "g_settings_new", gio->settingsNew_) && Find(library, "g_settings_get_string", gio->getString_) &&
                       Find(library, "g_settings_get_int", gio->getInt_) && Find(library, "g_settings_get_boolean", gio->getBoolean_) &&
                       Find(library, "g_settings_get_strv", gio->getStrv_) && Find(library, "g_settings_backend_get_default", gio->backendDefault_) &&
                       Find(library, "g_type_name_from_instance", gio->typeName_) && Find(library, "g_signal_connect_data", gio->signalConnect_) &&
                       Find(library, "g_free", gio->free_) && Find(library, "g_strfreev", gio->strfreev_);
    return found ? std::move(gio) : nullptr;  // the library stays loaded: its settings live on
  }
  template <typename Function>
  static bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
  }

  void* (*schemaSourceDefault_)() = nullptr;
  void* (*schemaLookup_)(void*, const char*, int) = nullptr;
  void (*schemaUnref_)(void*) = nullptr;
  void* (*settingsNew_)(const char*) = nullptr;
  char* (*getString_)(void*, const char*) = nullptr;
  int (*getInt_)(void*, const char*) = nullptr;
  int (*getBoolean_)(void*, const char*) = nullptr;
  char** (*getStrv_)(void*, const char*) = nullptr;
  void* (*backendDefault_)() = nullptr;
  const char* (*typeName_)(void*) = nullptr;
  unsigned long (*signalConnect_)(void*, const char*, void (*)(), void*, void*, int) = nullptr;
  void (*free_)(void*) = nullptr;
  void (*strfreev_)(char**) = nullptr;
};

// org.gnome.system.proxy and its three children, kept for the program's life.
struct GnomeSettings {
  void* proxy = nullptr;
  std::array<void*, 3> hosts{};  // http, https, socks
};

const GnomeSettings* Gnome() {
  static const GnomeSettings settings = [] {
    GnomeSettings found;
    Gio* gio = Gio::Get();
    if (!gio || !gio->Stored()) return found;
    found.proxy = gio->Settings("org.gnome.system.proxy");
    const char* children[] = {"org.gnome.system.proxy.http", "org.gnome.system.proxy.https", "org.gnome.system.proxy.socks"};
    for (std::size_t i = 0; i < found.hosts.size(); ++i) found.hosts[i] = found.proxy ? gio->Settings(children[i]) : nullptr;
    for (void* child : found.hosts)
      if (!child) found.proxy = nullptr;
    return found;
  }();
  return settings.proxy ? &settings : nullptr;
}

core::ProxyDesktop Desktop() { return core::ProxyDesktopOf(qgetenv("XDG_CURRENT_DESKTOP").toStdString()); }

std::optional<core::ProxyConfig> FromGnome() {
  const GnomeSettings* gnome = Desktop() == core::ProxyDesktop::Gnome ? Gnome() : nullptr;
  if (!gnome) return std::nullopt;
  const Gio& gio = *Gio::Get();
  core::GnomeProxySettings settings;
  settings.mode = gio.String(gnome->proxy, "mode");
  settings.autoconfigUrl = gio.String(gnome->proxy, "autoconfig-url");
  settings.ignoreHosts = gio.Strings(gnome->proxy, "ignore-hosts");
  settings.useSameProxy = gio.Boolean(gnome->proxy, "use-same-proxy");
  core::GnomeProxySettings::Host* hosts[] = {&settings.http, &settings.https, &settings.socks};
  for (std::size_t i = 0; i < gnome->hosts.size(); ++i) *hosts[i] = {gio.String(gnome->hosts[i], "host"), gio.Int(gnome->hosts[i], "port")};
  return core::FromGnome(settings);
}

core::ProxyConfig FromEnvironment() {
  return core::FromEnvironment([](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  });
}

std::optional<core::ProxyConfig> FromKde() {
  if (Desktop() != core::ProxyDesktop::Kde) return std::nullopt;
  QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config");
  QFile file(folder + QStringLiteral("/kioslaverc"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return core::FromKde(file.read(1 << 20).toStdString());
}

// What the engine was started with, and whether it was given GNOME's settings then.
struct Started {
  std::optional<core::ProxyConfig> gnome;
};
Started& AtStart() {
  static Started started;
  return started;
}

int& HandedOver() {
  static int count = 0;
  return count;
}

// The engine asks for the application proxy again only as a request is about to go out, and that
// request still goes the old way. A request of its own to a loopback port where nothing listens
// (loopback never goes to a proxy) makes the engine take the change before the user's next load.
void NudgeEngine(QWebEngineProfile* profile) {
  if (!profile) return;
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost)) return;
  const quint16 port = probe.serverPort();
  probe.close();
  auto* page = new QWebEnginePage(profile);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  page->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
  QObject::connect(page, &QWebEnginePage::loadFinished, page, [page] {
    ++HandedOver();
    page->deleteLater();
  });
  page->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
}

QPointer<QWebEngineProfile>& Followed() {
  static QPointer<QWebEngineProfile> profile;
  return profile;
}

// Gives the engine GNOME's settings as they are now: the switches it started with where they still
// hold, otherwise the one proxy the service's pages go to, as Qt's application proxy. A
// configuration script the engine was not started with cannot be handed to it while it runs.
void FollowGnome() {
  const auto now = FromGnome();
  const auto& started = AtStart().gnome;
  if (!now || !started) return;
  if (*now == *started) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
  } else if (now->mode == core::ProxyConfig::Mode::Direct) {
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  } else if (now->mode == core::ProxyConfig::Mode::Manual) {
    const auto& proxy = now->http ? now->http : now->https ? now->https : now->socks;
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(proxy->kind == core::ProxyServer::Kind::Http ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy,
                                                     QString::fromStdString(proxy->host), static_cast<quint16>(proxy->port)));
  } else {
    return;
  }
  NudgeEngine(Followed());
}

// GSettings tells of each key that changes; a change of several keys at once is taken once.
void OnGnomeChanged() {
  static QTimer* settle = [] {
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, &FollowGnome);
    return timer;
  }();
  settle->start();
}

}  // namespace

std::string WithProxySwitches(std::string_view switches) {
  std::string result(switches);
  const auto add = [&result](std::string_view one) {
    if (!result.empty()) result += ' ';
    result += one;
  };
  if (!core::NamesProxySwitches(switches)) {
    if (auto gnome = FromGnome()) {
      for (const auto& one : core::ProxySwitches(*gnome)) add(one);
      AtStart().gnome = std::move(gnome);
    } else if (Desktop() != core::ProxyDesktop::Kde) {
      // The engine would take all_proxy=socks5://… for an HTTP proxy: the environment as written.
      const core::ProxyConfig environment = FromEnvironment();
      if (environment.mode != core::ProxyConfig::Mode::Direct)
        for (const auto& one : core::ProxySwitches(environment)) add(one);
    }
  }
  if (result.find("--force-webrtc-ip-handling-policy") == std::string::npos) add(kWebRtcThroughProxy);
  return result;
}

void FollowProxyChanges(QWebEngineProfile* profile) {
  Followed() = profile;
  static const bool watching = [] {
    const GnomeSettings* gnome = AtStart().gnome ? Gnome() : nullptr;
    if (!gnome) return false;
    Gio::Get()->OnChanged(gnome->proxy, &OnGnomeChanged);
    for (void* child : gnome->hosts) Gio::Get()->OnChanged(child, &OnGnomeChanged);
    return true;
  }();
  (void)watching;
}

core::ProxyConfig DesktopProxy() {
  if (auto gnome = FromGnome()) return *gnome;
  if (auto kde = FromKde()) return *kde;
  return FromEnvironment();
}

std::optional<std::string> ProxyNameFor(const QUrl& url) { return core::ProxyNameFor(DesktopProxy(), url.scheme().toStdString(), url.host().toStdString()); }

int ProxyChangesHandedOver() { return HandedOver(); }

bool IsConfiguredProxyHost(const QString& host) {
  const core::ProxyConfig config = DesktopProxy();
  if (config.mode == core::ProxyConfig::Mode::Automatic) return true;  // the script's proxy: the engine asks only for a proxy in use
  for (const auto* proxy : {&config.http, &config.https, &config.socks})
    if (*proxy && QString::fromStdString((*proxy)->host).compare(host, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace zolvue::platform
