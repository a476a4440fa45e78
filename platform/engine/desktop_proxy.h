#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <string>
#include <string_view>

#include "core/proxy_settings.h"

class QWebEngineProfile;

namespace zolvue::platform {

// The proxy the user set on the desktop, followed as a browser there follows it.
//
// The engine reads KDE's settings itself and watches its file for changes. It does not read
// GNOME's: its GNOME reader needs GSettings, which Qt's build of it leaves out, so on GNOME it
// would fall back to the environment. And it reads the environment with every proxy taken as the
// variable's own kind (all_proxy=socks5://… as an HTTP proxy). So Zolvue reads GNOME's settings
// through GSettings (GIO, from the system, where it is there), and elsewhere than KDE the
// environment, and gives the engine its switches for them as it starts; a change of GNOME's while
// it runs goes to the engine as Qt's application proxy, which the engine asks for again at every
// load.

// `switches` (the engine's, as the user gave them) with the desktop's proxy where the engine
// cannot read it itself, and WebRTC held to the proxy: it may use UDP only through a proxy, so no
// peer or STUN server learns the computer's own address around it. The user's own proxy switches
// stand. Starts following GNOME's settings.
std::string WithProxySwitches(std::string_view switches);
// Hands GNOME's changes to the engine of `profile` from now on, once the engine has started.
void FollowProxyChanges(QWebEngineProfile* profile);
// How many changes the engine has taken so far.
int ProxyChangesHandedOver();

// The settings in effect now, in the order a browser on this desktop reads them: on GNOME its
// settings where they can be read, on KDE kioslaverc unless it points to the environment, else the
// environment.
core::ProxyConfig DesktopProxy();

// The proxy a load of `url` went to (host:port, or the configuration script), none when it went
// directly.
std::optional<std::string> ProxyNameFor(const QUrl& url);

// Whether `host` is a proxy the user set, whose request for a login may be put to the user.
bool IsConfiguredProxyHost(const QString& host);

}  // namespace zolvue::platform
