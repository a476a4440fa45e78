#pragma once

#include <QString>

#include <ostream>

// Lets test failures show Qt strings as text rather than bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
