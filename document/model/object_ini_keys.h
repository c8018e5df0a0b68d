#pragma once
// Names of the record keys that the record itself reads and writes.

#include <QString>

namespace objectkeys {
inline const QString Data = QStringLiteral("data");
inline const QString Index = QStringLiteral("index");
inline const QString Link = QStringLiteral("link");
inline const QString LinkIndex = QStringLiteral("linkindex");
inline const QString Position = QStringLiteral("position");
inline const QString Warning = QStringLiteral("warning");
inline QString Effect(int slot) { return QStringLiteral("effect") + QString::number(slot); }
inline QString EffectParams(int slot) { return QStringLiteral("effectp") + QString::number(slot); }
} // namespace objectkeys
