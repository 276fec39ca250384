#pragma once

#include <curl/curl.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Settings every transfer of the application shares: certificates are always
// checked, only web protocols are spoken (redirects included; a secure request is
// never redirected to plain HTTP), and no signals are used so transfers are safe
// on worker threads.
namespace zvcurl {

inline const char* userAgentHeader()
{
    return "User-Agent: ZenvoraScreenRecorder/2.6 (X11; Linux)";
}

inline void applySafeDefaults(CURL* curl, const QByteArray& url)
{
    const bool secure = url.trimmed().toLower().startsWith("https:");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
}

// The header list: the user agent first, then the given headers in order.
inline curl_slist* makeHeaders(const QStringList& headers)
{
    curl_slist* list = curl_slist_append(nullptr, userAgentHeader());
    for (const QString& h : headers) {
        // A header is one line; a line break would smuggle in another.
        if (h.contains('\r') || h.contains('\n'))
            continue;
        if (curl_slist* next = curl_slist_append(list, h.toUtf8().constData()))
            list = next;
    }
    return list;
}

} // namespace zvcurl
