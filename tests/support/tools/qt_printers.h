#pragma once

#include <QString>
#include <QUrl>

#include <ostream>

// Lets test failures show Qt strings and addresses as text rather than bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QUrl& url, std::ostream* out) { *out << '<' << url.toString().toStdString() << '>'; }
