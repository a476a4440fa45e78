#include "core/load_failure.h"

namespace zolvue::core {
namespace {

// Chromium's network error codes that mean something to a user here.
constexpr int kAborted = -3;
constexpr int kTimedOut = -7;
constexpr int kNetworkChanged = -21;
constexpr int kNameNotResolved = -105;
constexpr int kInternetDisconnected = -106;
constexpr int kConnectionTimedOut = -118;
constexpr int kNameResolutionFailed = -137;
constexpr int kFirstCertificateError = -299;  // certificate errors run from -200 down to here
constexpr int kLastCertificateError = -200;
// The TLS handshake's own faults (version, cipher, client certificate, bad records).
constexpr int kSslErrors[] = {-107, -110, -111, -112, -113, -114, -117, -123, -125, -126, -129, -130, -134, -135, -141, -148, -149, -159, -172};

bool IsTlsFault(int code) {
  if (code >= kFirstCertificateError && code <= kLastCertificateError) return true;
  for (int ssl : kSslErrors)
    if (code == ssl) return true;
  return false;
}

}  // namespace

std::optional<LoadFailure> ClassifyLoadFailure(FailureSource source, int errorCode) {
  if (errorCode == kAborted) return std::nullopt;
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
    default:
      break;
  }
  switch (source) {
    case FailureSource::NameLookup:
      return LoadFailure::NameNotResolved;
    case FailureSource::Connection:
      return LoadFailure::ServerUnreachable;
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
  }
  return "服务器连接失败";
}

}  // namespace zolvue::core
