/*
 * Helpers that split and test paths, walk folders, and convert times, sizes and strings, in narrow
 * and wide forms. Splitting and trimming are written once as templates; the exported functions
 * wrap them and turn a null pointer into an empty string, since a std::string must not be built
 * from null. File system work goes through Qt after conversion to QString. The path tests answer
 * false for a null or empty path without asking the file system.
 */
#include "KXCommonUtils.h"

#include "QProjectConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

template <typename C>
bool isSep(C c)
{
    return c == C('/') || c == C('\\');
}

template <typename C>
bool isBlank(C c)
{
    return c == C(' ') || c == C('\t') || c == C('\n') || c == C('\r');
}

// Returns everything up to and including the last separator, so path part and name part joined
// give the input again. The scan stops at index 1 and never looks at index 0: "/a" has an empty
// path part and namePart returns "/a" whole.
template <typename S>
S pathPart(const S& s)
{
    for (size_t i = s.size(); i-- > 1;)
        if (isSep(s[i]))
            return s.substr(0, i + 1);
    return S();
}

template <typename S>
S namePart(const S& s)
{
    for (size_t i = s.size(); i-- > 1;)
        if (isSep(s[i]))
            return s.substr(i + 1);
    return s;
}

// The extension keeps its dot. A separator met before a dot ends the search, so "a.b/c" has none,
// and neither has ".name", whose dot is at index 0.
template <typename S>
S extPart(const S& s)
{
    for (size_t i = s.size(); i-- > 1;) {
        if (isSep(s[i]))
            return S();
        if (s[i] == typename S::value_type('.'))
            return s.substr(i);
    }
    return S();
}

// Text made only of blanks ends with b == e and gives an empty string.
template <typename S>
S trimmed(const S& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

QString fromWide(const wchar_t* w)
{
    return w ? QString::fromWCharArray(w) : QString();
}

std::wstring toWide(const QString& s)
{
    return s.toStdWString();
}

} // namespace

std::string ExtractFilePathA(const char* path) { return path ? pathPart(std::string(path)) : std::string(); }
std::wstring ExtractFilePathW(const wchar_t* path) { return path ? pathPart(std::wstring(path)) : std::wstring(); }
std::string ExtractFileNameA(const char* path) { return path ? namePart(std::string(path)) : std::string(); }
std::wstring ExtractFileNameW(const wchar_t* path) { return path ? namePart(std::wstring(path)) : std::wstring(); }
std::string ExtractFileExtA(const char* path) { return path ? extPart(std::string(path)) : std::string(); }
std::wstring ExtractFileExt(const wchar_t* path) { return path ? extPart(std::wstring(path)) : std::wstring(); }

// Cuts after the first colon: "C:\a" gives "C:", and text without a colon gives an empty string.
std::wstring ExtractFileDrive(const wchar_t* path)
{
    if (!path)
        return std::wstring();
    const std::wstring s(path);
    const size_t colon = s.find(L':');
    return colon == std::wstring::npos ? std::wstring() : s.substr(0, colon + 1);
}

bool FileExist(const char* path)
{
    return path && *path && QFileInfo::exists(QString::fromUtf8(path));
}

bool FileExistW(const wchar_t* path)
{
    return path && *path && QFileInfo::exists(fromWide(path));
}

bool DirectoryExist(const wchar_t* path)
{
    return path && *path && QFileInfo(fromWide(path)).isDir();
}

// Really opens the file instead of reading its permission bits; the QFile destructor closes it
// again.
bool FileReadable(const wchar_t* path)
{
    if (!path || !*path)
        return false;
    QFile f(fromWide(path));
    return f.exists() && f.open(QIODevice::ReadOnly);
}

bool FileWritable(const wchar_t* path)
{
    if (!path || !*path)
        return false;
    // The existence test has to come before the open, because opening for writing would create a
    // missing file.
    QFile f(fromWide(path));
    // Append mode keeps the contents.
    return f.exists() && f.open(QIODevice::WriteOnly | QIODevice::Append);
}

long long GetFileSize(const wchar_t* path)
{
    if (!path || !*path)
        return 0;
    QFileInfo fi(fromWide(path));
    return fi.isFile() ? fi.size() : 0;
}

void createPath(const wchar_t* path)
{
    if (path && *path)
        QDir().mkpath(fromWide(path));
}

void createPathA(const char* path)
{
    if (path && *path)
        QDir().mkpath(QString::fromUtf8(path));
}

std::wstring GetAppCurPath()
{
    return toWide(QCoreApplication::applicationDirPath());
}

// Relative names are taken from the program's own folder, not from the current directory. The
// parts are only joined: ".." stays in the result.
std::wstring ExpandFileName(const wchar_t* name)
{
    if (!name || !*name)
        return std::wstring();
    const QString n = fromWide(name);
    if (QDir::isAbsolutePath(n))
        return toWide(n);
    return toWide(QCoreApplication::applicationDirPath() + "/" + n);
}

// Makes a path relative to the parent of the program's folder. With the program in /opt/app/bin
// the base is "/opt/app/": "/opt/app/data/x" becomes "data/x" and "/opt/lib/x" becomes "../lib/x".
// Separators come back as "/".
std::wstring CollapseFileName(const wchar_t* path)
{
    if (!path || !*path)
        return std::wstring();
    QString base = QCoreApplication::applicationDirPath();
    base.replace('\\', '/');
    const int last = base.lastIndexOf('/');
    if (last > 0)
        base = base.left(last + 1);
    else
        base += '/';
    QString p = fromWide(path);
    p.replace('\\', '/');

    // i stops at the first difference, while d remembers the last shared slash, so a folder name
    // that matches only in part is not cut: "/opt/apple/x" against "/opt/app/" keeps "apple/x".
    int d = 0, i = 0;
    for (; i < base.size() && i < p.size() && base[i] == p[i]; ++i)
        if (base[i] == '/')
            d = i;
    // Nothing in common beyond a leading slash, so the path is returned whole.
    if (d == 0)
        return toWide(p);
    if (p == base.left(base.size() - 1))
        return L".";
    QString rest = p.mid(d + 1);
    // One step up for each base folder that lies past the shared part.
    QString up;
    for (int j = i; j < base.size(); ++j)
        if (base[j] == '/')
            up += "../";
    QString result = up + rest;
    return toWide(result.isEmpty() ? QString(".") : result);
}

std::string GetAppDataPath()
{
    return QZVProjectPath::getAppDataPath().toStdString();
}

// Walks the folder tree and appends the absolute path of each matching file; found is not cleared
// first, which lets the recursive calls share it. Only the pattern's part from its last dot
// counts, without regard to case: "*.mp4" and "x.MP4" select the same files.
void OverReadFiles(const char* folder, std::list<std::string>& found, const char* pattern, bool)
{
    if (!folder)
        return;
    std::string dir = trimmed(std::string(folder));
    if (dir.empty())
        return;
    if (!isSep(dir.back()))
        dir += '/';
    const std::string pat = pattern ? pattern : "";
    const size_t dot = pat.rfind('.');
    const std::string want = dot == std::string::npos ? pat : pat.substr(dot);

    const QFileInfoList entries = QDir(QString::fromUtf8(dir.c_str()))
                                      .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& fi : entries) {
        const QString abs = fi.absoluteFilePath();
        // Linked folders are not entered, so a link pointing back up the tree cannot cause endless
        // recursion.
        if (fi.isDir() && !fi.isSymLink()) {
            OverReadFiles(abs.toUtf8().constData(), found, pattern, false);
            continue;
        }
        if (!fi.isFile())
            continue;
        const int d = abs.lastIndexOf('.');
        const std::string ext = d < 0 ? std::string() : abs.mid(d).toStdString();
        if (!ext.empty() && CompareNoCase(ext.c_str(), want.c_str()))
            found.push_back(abs.toUtf8().constData());
    }
}

// Accepts whole paths as well as bare names, since separators are allowed. Null is refused, while
// an empty name passes.
bool ValidFileName(const wchar_t* name)
{
    if (!name)
        return false;
    const std::wstring s(name);
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = s[i];
        if (wcschr(L"\"*<>?|", c) && c != 0)
            return false;
        // Only a drive letter may carry a colon ("C:" or "C:\\...").
        if (c == L':' && (i != 1 || (i + 1 < n && !isSep(s[i + 1]))))
            return false;
        if (isBlank(c)) {
            // Returning for the first and last position also keeps the i - 1 and i + 1 lookups
            // below inside the string.
            if (i == 0 || i == n - 1)
                return false;
            if (isSep(s[i - 1]) || isSep(s[i + 1]))
                return false;
        }
    }
    return true;
}

// Writes HH:MM:SS digit by digit, cutting off and not rounding what is below the last unit.
// 3723004 ms is 3723 s: hour digits 0 and 1, m = 123 giving minutes 02, seconds 03, so
// "01:02:03.004". The tens of hours have no upper limit: 100 hours print as "100:00:00".
std::string Ms2String(long long ms, bool withMs)
{
    if (ms <= 0)
        return withMs ? "00:00:00.000" : "00:00:00";
    const long long s = ms / 1000;
    char buf[96];
    const long long h10 = s / 36000, h1 = s / 3600 - 10 * (s / 36000);
    const long long m = s % 3600;
    if (withMs) {
        const long long f = ms % 1000;
        snprintf(buf, sizeof buf, "%lld%lld:%lld%lld:%lld%lld.%lld%lld%lld", h10, h1, m / 600, (m / 60) % 10,
                 (s % 60) / 10, (s % 60) % 10, f / 100, (f / 10) % 10, f % 10);
    } else {
        snprintf(buf, sizeof buf, "%lld%lld:%lld%lld:%lld%lld", h10, h1, m / 600, (m / 60) % 10, (s % 60) / 10,
                 (s % 60) % 10);
    }
    return buf;
}

// Reverses Ms2String: "01:02:03.004" gives 3600000 + 120000 + 3000 + 4 = 3723004. With a single
// colon the first field is minutes. The digits after the dot are added as a whole number of
// milliseconds, and a field that is not a number counts as 0.
long long String2Ms(const char* text)
{
    if (!text)
        return 0;
    const std::string all(text);
    const long long L = (long long)all.size();
    auto num = [](const std::string& t) { return QString::fromStdString(t).toLongLong(); };
    std::string rest = all;
    std::string first, second;
    bool haveFirst = false, haveSecond = false;
    // Positions are measured in the whole text, as the fields are split off.
    long long offset = 0;
    size_t p = rest.find(':');
    if (p != std::string::npos && (long long)p + offset > 0 && (long long)p + offset < L - 1) {
        first = rest.substr(0, p);
        haveFirst = true;
        offset += p + 1;
        rest = rest.substr(p + 1);
        p = rest.find(':');
        if (p != std::string::npos && (long long)p > 0 && (long long)p < L - 1) {
            second = rest.substr(0, p);
            haveSecond = true;
            offset += p + 1;
            rest = rest.substr(p + 1);
        }
    }
    std::string secs = rest, frac;
    p = rest.find('.');
    if (p != std::string::npos && (long long)p > 0 && (long long)p < L - 1) {
        secs = rest.substr(0, p);
        frac = rest.substr(p + 1);
    }
    long long result = num(secs) * 1000 + num(frac);
    if (haveSecond)
        result += num(first) * 3600000 + num(second) * 60000;
    else if (haveFirst)
        result += num(first) * 60000;
    return result;
}

// Units are steps of 1024, but an exact boundary stays in the smaller unit: 1024 bytes print as
// "1024.00B", 1536 as "1.50KB".
std::wstring AdjustFileSize(long long bytes)
{
    char buf[64];
    if (bytes > 1073741824LL)
        snprintf(buf, sizeof buf, "%.2fGB", double(bytes) / 1073741824.0);
    else if (bytes >= 1048577LL)
        snprintf(buf, sizeof buf, "%.2fMB", double(bytes) / 1048576.0);
    else if (bytes >= 1025LL)
        snprintf(buf, sizeof buf, "%.2fKB", double(bytes) / 1024.0);
    else
        snprintf(buf, sizeof buf, "%.2fB", double(bytes));
    return QString::fromLatin1(buf).toStdWString();
}

std::string trim(const char* text)
{
    return text ? trimmed(std::string(text)) : std::string();
}

std::wstring wcstrim(const wchar_t* text)
{
    return text ? trimmed(std::wstring(text)) : std::wstring();
}

// Returns true for equal texts, unlike the strcmp family. Two null pointers are equal; null and an
// empty string are not.
bool CompareNoCase(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return QString::fromUtf8(a).toUpper() == QString::fromUtf8(b).toUpper();
}

bool CompareNoCaseW(const wchar_t* a, const wchar_t* b)
{
    if (!a || !b)
        return a == b;
    return fromWide(a).toUpper() == fromWide(b).toUpper();
}

std::wstring RandomStr(int count)
{
    static const wchar_t chars[] = L"0123456789_abcdefghijklmnopqrstuvwxyz";
    std::wstring s;
    // A fresh draw each time: names built from it must not repeat.
    for (int i = 0; i < count; ++i)
        s += chars[QRandomGenerator::global()->bounded(37)];
    return s;
}

char* strlwr(char* text)
{
    if (!text)
        return text;
    // The cast keeps bytes above 127 from reaching tolower() as negative values, for which its
    // behaviour is undefined.
    for (char* p = text; *p && *p != ' '; ++p)
        *p = char(tolower((unsigned char)*p));
    return text;
}
