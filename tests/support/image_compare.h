#pragma once
// ImageMagick's judgements of two picture files, besides vtest::MagickPsnr.

#include <QString>

namespace vtest {

// The count of differing pixels ("compare -metric AE", with "-fuzz" when
// Fuzz is given); -1 when ImageMagick gives no figure (pictures of
// different sizes, say).
qint64 MagickAe(const QString &a, const QString &b, const QString &fuzz = {});

} // namespace vtest
