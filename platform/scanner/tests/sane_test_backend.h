#pragma once
// For tests that scan from SANE's test backend: the backend stays loaded
// after SANE lets it go at the end, so that what it keeps until then is
// traced to it (and left to the leak suppressions) rather than to a module
// that is gone.

#include <QByteArray>

#include <dlfcn.h>

namespace vtest {

inline void PinSaneTestBackend() {
    for (const char *folder : {"/usr/lib/x86_64-linux-gnu/sane", "/usr/lib64/sane", "/usr/lib/sane"}) {
        const QByteArray file = QByteArray(folder) + "/libsane-test.so.1";
        if (dlopen(file.constData(), RTLD_NOW | RTLD_NODELETE))
            return;
    }
}

} // namespace vtest
