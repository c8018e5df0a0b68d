#include "core/util/http.h"

#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/interface_wait.h"
#include "core/util/wait_cursor.h"
#include "platform/files/atomic_file.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <curl/curl.h>

#include <functional>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcHttp, "volumbra.http")

using Sink = std::function<bool(const char *, size_t)>;

size_t WriteBody(char *data, size_t size, size_t count, void *user) {
    const size_t n = size * count;
    return (*static_cast<Sink *>(user))(data, n) ? n : 0;
}

using Abort = std::function<bool()>;

// How often a request looks at its abort while the server is silent.
constexpr int kAbortPollMs = 100;

// Performs the request, looking at Aborted (when set) between waits on the
// connection; CURLE_ABORTED_BY_CALLBACK when it turned true.
CURLcode Perform(CURL *curl, const Abort &aborted) {
    CURLM *multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    CURLcode rc = CURLE_OK;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (const CURLMsg *message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                    rc = message->data.result;
            break;
        }
        if (aborted && aborted()) {
            rc = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, kAbortPollMs, nullptr) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return rc;
}

// One GET; the body goes to the sink. Returns false on any failure, and
// when Aborted (if set) turns true.
bool Get(const QString &url, const Sink &sink, QByteArray *contentType, const Abort &aborted) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL *curl = curl_easy_init();
    if (!curl)
        return false;
    const QByteArray u = url.toUtf8();
    char error[CURL_ERROR_SIZE] = {};
    Sink body = sink;
    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = Perform(curl, aborted);
    if (rc == CURLE_OK && contentType) {
        char *type = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            *contentType = type;
    }
    curl_easy_cleanup(curl);
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        qCInfo(lcHttp) << "GET" << url << "given up";
        return false;
    }
    if (rc != CURLE_OK) {
        qCWarning(lcHttp) << "GET" << url << "failed:" << (error[0] ? error : curl_easy_strerror(rc));
        return false;
    }
    return true;
}

QString DecodeBody(const QByteArray &body, const QByteArray &contentType) {
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = contentType.mid(at + 8).trimmed();
        const qsizetype end = charset.indexOf(';');
        if (end >= 0)
            charset.truncate(end);
        charset.replace('"', "");
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    if (IsValidUtf8(body))
        return QString::fromUtf8(body);
    return AnsiToWide(body);
}

} // namespace

namespace {

bool GetText(const QString &URL, QString &Text, const Abort &aborted) {
    // Answers of the lab's servers are short; a runaway body is cut off.
    constexpr qsizetype limit = 64 * 1024 * 1024;
    QByteArray body;
    QByteArray contentType;
    const bool ok = Get(URL, [&](const char *data, size_t n) {
        if (body.size() + static_cast<qsizetype>(n) > limit)
            return false;
        body.append(data, static_cast<qsizetype>(n));
        return true;
    }, &contentType, aborted);
    if (!ok)
        return false;
    Text = DecodeBody(body, contentType);
    return !Text.isEmpty();
}

bool GetFile(const QString &URL, const QString &FileName, const Abort &aborted) {
    AtomicFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    qint64 written = 0;
    const bool ok = Get(URL, [&](const char *data, size_t n) {
        if (file.write(data, static_cast<qint64>(n)) != static_cast<qint64>(n))
            return false;
        written += static_cast<qint64>(n);
        return true;
    }, nullptr, aborted);
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit() && written > 0;
}

bool GetBytes(const QString &URL, QByteArray &Body, qsizetype Limit, const Abort &aborted) {
    QByteArray body;
    const bool ok = Get(URL, [&](const char *data, size_t n) {
        if (body.size() + static_cast<qsizetype>(n) > Limit)
            return false;
        body.append(data, static_cast<qsizetype>(n));
        return true;
    }, nullptr, aborted);
    Body = ok ? body : QByteArray();
    return !Body.isEmpty();
}

// A request away from the interface thread (in place elsewhere), given up
// when the wait is cancelled or Aborted turns true.
bool Request(bool hourglass, bool *cancelled, const Abort &aborted, const std::function<bool(const Abort &)> &request) {
    WaitCursor cursor(hourglass && OnInterfaceThread());
    bool ok = false;
    const bool waited = RunAwayFromInterface([&](const TCancelFlag &cancel) {
        ok = request([&] { return cancel.IsSet() || (aborted && aborted()); });
    });
    if (cancelled)
        *cancelled = !waited;
    return ok && waited;
}

} // namespace

bool HttpGetText(const QString &URL, QString &Text, bool Hourglass, bool *Cancelled) {
    return Request(Hourglass, Cancelled, {}, [&](const Abort &aborted) { return GetText(URL, Text, aborted); });
}

bool HttpGetText(const QString &URL, QString &Text, const std::function<bool()> &Aborted) {
    return Request(false, nullptr, Aborted, [&](const Abort &aborted) { return GetText(URL, Text, aborted); });
}

bool HttpGetFile(const QString &URL, const QString &FileName, bool Hourglass, bool *Cancelled) {
    return Request(Hourglass, Cancelled, {},
                   [&](const Abort &aborted) { return GetFile(URL, FileName, aborted); });
}

bool HttpGetBytes(const QString &URL, QByteArray &Body, qsizetype Limit, bool Hourglass, bool *Cancelled) {
    return Request(Hourglass, Cancelled, {},
                   [&](const Abort &aborted) { return GetBytes(URL, Body, Limit, aborted); });
}
