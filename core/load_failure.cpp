#include "core/load_failure.h"

#include <cstddef>

namespace zolvue::core {
namespace {

// Chromium's network error codes that mean something to a user here.
constexpr int kAborted = -3;
constexpr int kTimedOut = -7;
constexpr int kNetworkChanged = -21;
constexpr int kNameNotResolved = -105;
constexpr int kInternetDisconnected = -106;
constexpr int kConnectionTimedOut = -118;
constexpr int kEmptyResponse = -324;
constexpr int kHttpErrorWithoutPage = -379;  // an error status whose answer had no body
constexpr int kNameResolutionFailed = -137;
constexpr int kFirstCertificateError = -299;  // certificate errors run from -200 down to here
constexpr int kLastCertificateError = -200;
// The TLS handshake's own faults (version, cipher, client certificate, bad records).
constexpr int kSslErrors[] = {-107, -110, -112, -113, -114, -117, -123, -125, -126, -129, -134, -135, -141, -148, -149, -159, -172};
// The proxy's: refused or its configuration script failed; could not reach the service (a tunnel
// refused, a SOCKS failure); wants a login; answered nonsense.
constexpr int kProxyUnreachable[] = {-130, -131};
constexpr int kProxyCannotReachService[] = {-111, -120, -121, -140};
constexpr int kProxyLogin[] = {-115, -127, -323};
constexpr int kProxyError[] = {-136, -366};
constexpr int kProxyLoginStatus = 407;
constexpr int kBadGatewayStatus = 502;
constexpr int kGatewayTimeoutStatus = 504;

bool IsTlsFault(int code) {
  if (code >= kFirstCertificateError && code <= kLastCertificateError) return true;
  for (int ssl : kSslErrors)
    if (code == ssl) return true;
  return false;
}

// The network's own ranges: connection (-100s), HTTP protocol (-300s) and name resolution (-800s).
bool IsNetworkFault(int code) { return (code <= -100 && code >= -199) || (code <= -300 && code >= -399) || (code <= -800 && code >= -899); }

template <std::size_t N>
bool OneOf(int code, const int (&codes)[N]) {
  for (int one : codes)
    if (code == one) return true;
  return false;
}

std::optional<LoadFailure> ProxyFailureOf(int errorCode, bool throughProxy) {
  if (OneOf(errorCode, kProxyUnreachable)) return LoadFailure::ProxyUnreachable;
  if (OneOf(errorCode, kProxyCannotReachService)) return LoadFailure::ProxyCannotReachService;
  if (OneOf(errorCode, kProxyLogin)) return LoadFailure::ProxyLogin;
  if (OneOf(errorCode, kProxyError)) return LoadFailure::ProxyError;
  if (!throughProxy) return std::nullopt;
  if (errorCode == kProxyLoginStatus) return LoadFailure::ProxyLogin;
  if (errorCode == kBadGatewayStatus || errorCode == kGatewayTimeoutStatus) return LoadFailure::ProxyCannotReachService;
  return std::nullopt;
}

}  // namespace

std::optional<LoadFailure> ClassifyLoadFailure(FailureSource source, int errorCode, bool throughProxy) {
  if (errorCode == kAborted) return std::nullopt;
  if (const auto proxy = ProxyFailureOf(errorCode, throughProxy)) return proxy;
  if (source == FailureSource::Certificate || IsTlsFault(errorCode)) return LoadFailure::Insecure;
  switch (errorCode) {
    case kInternetDisconnected:
    case kNetworkChanged:
      return LoadFailure::NetworkDown;
    case kNameNotResolved:
    case kNameResolutionFailed:
      return LoadFailure::NameNotResolved;
    case kTimedOut:
    case kConnectionTimedOut:
      return LoadFailure::TimedOut;
    case kEmptyResponse:
      return LoadFailure::ServerUnreachable;
    case kHttpErrorWithoutPage:
      return LoadFailure::ServerError;
    default:
      break;
  }
  // The engine files some failures under a domain of their own (an empty answer is an HTTP one);
  // what the user needs to know is the same whatever the domain.
  if (errorCode <= -800 && errorCode >= -899) return LoadFailure::NameNotResolved;
  if (IsNetworkFault(errorCode)) return LoadFailure::ServerUnreachable;
  switch (source) {
    case FailureSource::NameLookup:
      return errorCode < 0 ? std::optional(LoadFailure::NameNotResolved) : std::nullopt;
    case FailureSource::Connection:
      return errorCode < 0 ? std::optional(LoadFailure::ServerUnreachable) : std::nullopt;
    case FailureSource::Certificate:
    case FailureSource::Other:
      break;
  }
  return std::nullopt;
}

std::string_view FailureSentence(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::ServerUnreachable:
      return "服务器连接失败";
    case LoadFailure::NetworkDown:
      return "网络已断开";
    case LoadFailure::NameNotResolved:
      return "找不到服务器";
    case LoadFailure::TimedOut:
      return "服务器响应超时";
    case LoadFailure::Insecure:
      return "安全连接失败，无法确认服务器的身份";
    case LoadFailure::ServerError:
      return "服务器出错，暂时无法显示这个页面";
    case LoadFailure::ProxyUnreachable:
      return "代理服务器连接失败";
    case LoadFailure::ProxyCannotReachService:
      return "代理服务器无法连接到服务器";
    case LoadFailure::ProxyLogin:
      return "代理服务器需要登录";
    case LoadFailure::ProxyError:
      return "代理服务器出错";
  }
  return "服务器连接失败";
}

bool IsProxyFailure(LoadFailure failure) {
  return failure == LoadFailure::ProxyUnreachable || failure == LoadFailure::ProxyCannotReachService || failure == LoadFailure::ProxyLogin ||
         failure == LoadFailure::ProxyError;
}

std::string FailureLine(LoadFailure failure, std::string_view proxy) {
  std::string line(FailureSentence(failure));
  if (IsProxyFailure(failure) && !proxy.empty()) line += "：" + std::string(proxy);
  return line;
}

}  // namespace zolvue::core
