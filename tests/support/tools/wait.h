#pragma once

#include <functional>

namespace zolvue::testing_support {

// Runs the event loop until `condition` holds or `timeoutMs` passes; returns the condition.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 15000);

// Runs the event loop for a while, so that anything queued or about to arrive can arrive.
void Settle(int ms);

}  // namespace zolvue::testing_support
