#pragma once
// Element ids: the MD5 digest of a process-wide counter as 32 lower-case
// hexadecimal digits. Element files are named after their ids, so an id read
// back from a file must pass IsValidObjectId before it becomes part of a path.

#include <QString>

QString NewUniqueId();
// The id of one counter value: the digest of its decimal text.
QString UniqueIdOf(qint32 Counter);

// 1 to 64 ASCII letters, digits, "_" and "-": safe as (part of) a file name
// (also shared names such as "pagenumber" and copies such as "abc_01").
bool IsValidObjectId(const QString &Id);
