#include "core/page_zoom.h"

#include <algorithm>
#include <iterator>

namespace zolvue::core {
namespace {

// A factor read back from the engine may be off in its last digits.
constexpr double kSameStep = 0.001;

}  // namespace

double ZoomedIn(double factor) {
  const auto next = std::find_if(std::begin(kZoomSteps), std::end(kZoomSteps), [factor](double step) { return step > factor + kSameStep; });
  return next == std::end(kZoomSteps) ? *std::rbegin(kZoomSteps) : *next;
}

double ZoomedOut(double factor) {
  const auto next = std::find_if(std::rbegin(kZoomSteps), std::rend(kZoomSteps), [factor](double step) { return step < factor - kSameStep; });
  return next == std::rend(kZoomSteps) ? *std::begin(kZoomSteps) : *next;
}

}  // namespace zolvue::core
