/*
 * Loads the effect engine and two effect modules as shared libraries and forwards calls to
 * functions resolved from them. Init loads the engine first, because its Fxhost_LoadModule
 * registers the modules; UnInit goes the other way round. QLibrary objects stay in m_libraries
 * after UnInit, so a later Init can reuse them. The forwarding calls do nothing, or return 0 or
 * null, while their function is not available.
 */
#include "ZVKXPluginManager.h"

#include "Fxhost.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace {

const char kEngine[] = "Fxhost";
const char kFilters[] = "Framefx";
const char kSibling[] = "Markwipe";

// Constructed before main() runs, destroyed at exit.
ZVKXPluginManager* const g_instance = ZVKXPluginManager::GetInstance();

// A function-local static is built on first use, so it does not depend on the initialization order
// of other files.
QString& baseFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

ZVKXPluginManager* ZVKXPluginManager::GetInstance()
{
    static ZVKXPluginManager instance;
    return &instance;
}

void ZVKXPluginManager::setBaseFolder(const QString& folder) { baseFolderOverride() = folder; }

QString ZVKXPluginManager::baseFolder()
{
    if (!baseFolderOverride().isEmpty())
        return baseFolderOverride();
    // Drops the last path component: "/opt/app/bin" becomes "/opt/app".
    const QString app = QCoreApplication::applicationDirPath();
    return app.left(app.lastIndexOf('/'));
}

QString ZVKXPluginManager::libraryPath(const QString& module) const
{
    // For "Framefx" under "/opt/app" this is "/opt/app/Frameworks/libFramefx.so".
    return baseFolder() + "/Frameworks/lib" + module + ".so";
}

// Returns the kept object or a new one. A new object is not in m_libraries yet: the caller inserts
// it after loading, or deletes it on failure.
QLibrary* ZVKXPluginManager::libraryFor(const QString& module, const QString& path)
{
    // A library object kept from an earlier Init is reused while it names the same file.
    QLibrary* library = m_libraries.value(module);
    // QLibrary can report the resolved file name after loading, so both the canonical and the
    // given spelling count as the same file.
    if (library && library->fileName() != QFileInfo(path).canonicalFilePath() && library->fileName() != path) {
        if (library->isLoaded())
            library->unload();
        m_libraries.remove(module);
        delete library;
        library = nullptr;
    }
    return library ? library : new QLibrary(path);
}

// UnInit must come first, as it finds the libraries to unload through the map that is emptied
// here.
ZVKXPluginManager::~ZVKXPluginManager()
{
    UnInit();
    qDeleteAll(m_libraries);
    m_libraries.clear();
    m_paths.clear();
}

// Only an engine failure gives false, and m_initialized then stays false so a later call tries
// again. A missing module does not fail Init and is not retried until UnInit has run.
bool ZVKXPluginManager::Init()
{
    if (m_initialized)
        return true;

    const QString enginePath = libraryPath(kEngine);
    if (!QFile::exists(enginePath)) {
        qDebug().noquote() << "Error: Can not find" << enginePath;
        return false;
    }
    QLibrary* engine = libraryFor(kEngine, enginePath);
    if (!engine->isLoaded() && !engine->load()) {
        qDebug() << "Error: Load Fxhost failed.";
        qDebug().noquote() << engine->errorString();
        // The object may be one kept from an earlier Init, so its map entry goes before the
        // delete; otherwise the map would hold a dangling pointer.
        m_libraries.remove(kEngine);
        m_paths.remove(kEngine);
        delete engine;
        return false;
    }
    m_libraries.insert(kEngine, engine);
    m_paths.insert(kEngine, enginePath);

    // The engine is initialized before it is asked to load modules.
    if (auto init = reinterpret_cast<FxhostInitFn>(engine->resolve("Fxhost_Init")))
        init();
    void* loadModuleFn = reinterpret_cast<void*>(engine->resolve("Fxhost_LoadModule"));
    loadModule(kFilters, loadModuleFn, true);
    loadModule(kSibling, loadModuleFn, false);

    m_initialized = true;
    return true;
}

// Loads one module, then registers it with the engine. If the engine refuses it, the library still
// stays loaded and its functions are resolved all the same.
void ZVKXPluginManager::loadModule(const QString& module, void* loadModuleFn, bool resolveParameterFunctions)
{
    const QString path = libraryPath(module);
    if (!QFile::exists(path)) {
        qDebug().noquote() << "Error: Can not find" << path;
        return;
    }
    QLibrary* library = libraryFor(module, path);
    if (!library->isLoaded() && !library->load()) {
        qDebug().noquote() << QString("Error: Load %1 failed.").arg(module);
        qDebug().noquote() << library->errorString();
        m_libraries.remove(module);
        m_paths.remove(module);
        delete library;
        return;
    }
    const QString nativePath = QDir::toNativeSeparators(path);
    m_libraries.insert(module, library);
    // UnInit passes this same spelling to Fxhost_FreeModule, so the engine gets the path it was
    // given at loading.
    m_paths.insert(module, nativePath);

    if (auto load = reinterpret_cast<FxhostLoadModuleFn>(loadModuleFn)) {
        if (!load(nativePath.toUtf8().constData()))
            qDebug().noquote() << QString("Error: KX load %1 failed.").arg(module);
    }
    // True only for kFilters, the module whose four parameter functions are kept as members.
    if (resolveParameterFunctions) {
        m_getParamBuffer = reinterpret_cast<FramefxGetParamBufferFn>(library->resolve("GetParamBuffer"));
        m_releaseParamBuffer = reinterpret_cast<FramefxReleaseParamBufferFn>(library->resolve("ReleaseParamBuffer"));
        m_getFilterGroupParam = reinterpret_cast<FramefxGetFilterGroupParamFn>(library->resolve("GetFilterGroupParam"));
        m_releaseFilterGroupParam =
            reinterpret_cast<FramefxReleaseFilterGroupParamFn>(library->resolve("ReleaseFilterGroupParam"));
    }
}

// Order matters: forget the function pointers, let the engine free each module, unload the
// modules, then shut down and unload the engine.
void ZVKXPluginManager::UnInit()
{
    if (!m_initialized)
        return;
    QLibrary* engine = m_libraries.value(kEngine);
    if (!engine)
        return;

    // The module's functions go with it.
    m_getParamBuffer = nullptr;
    m_releaseParamBuffer = nullptr;
    m_getFilterGroupParam = nullptr;
    m_releaseFilterGroupParam = nullptr;

    // QLibrary::resolve loads a library that is not loaded, so the state is tested first to avoid
    // loading the engine again during shutdown.
    auto freeModule = reinterpret_cast<FxhostFreeModuleFn>(engine->isLoaded() ? engine->resolve("Fxhost_FreeModule")
                                                                               : nullptr);
    for (const char* module : {kFilters, kSibling}) {
        QLibrary* library = m_libraries.value(module);
        if (!library || !library->isLoaded())
            continue;
        const QString path = m_paths.value(module);
        // The engine lets go of the module while its code is still mapped.
        if (freeModule && !path.isEmpty())
            freeModule(path.toUtf8().constData());
        library->unload();
    }
    if (engine->isLoaded()) {
        if (auto unInit = reinterpret_cast<FxhostUnInitFn>(engine->resolve("Fxhost_UnInit")))
            unInit();
        engine->unload();
    }
    m_initialized = false;
}

// The module is named as in m_libraries, for example "Framefx", without "lib" or ".so". An unknown
// name gives null.
void* ZVKXPluginManager::GetProcessAddress(const char* module, const char* symbol)
{
    if (!module || !symbol || !m_initialized)
        return nullptr;
    QLibrary* library = m_libraries.value(QString::fromUtf8(module));
    return library ? reinterpret_cast<void*>(library->resolve(symbol)) : nullptr;
}

// Returns the engine function's result, or 0 without calling it when the setter, the module or the
// function is missing. A null name is passed on unchanged.
uint32_t ZVKXPluginManager::SetEffectNameParam(const char* module, KXCodecNameParamSetter setter, void* handle,
                                               const char* name, const void* data, uint32_t size)
{
    if (!setter || !m_initialized || !module)
        return 0;
    QLibrary* engine = m_libraries.value(kEngine);
    if (!engine || !m_libraries.contains(QString::fromUtf8(module)))
        return 0;
    auto set = reinterpret_cast<FxhostSetWatermarkImageNameParamFn>(engine->resolve("Fxhost_SetWatermarkImageNameParam"));
    return set ? set(module, setter, handle, name, data, size) : 0;
}

// Without the module's function the output arguments are left as they were, so callers should set
// them beforehand.
void ZVKXPluginManager::GetParamBuffer(const char* name, int32_t strength, void** params, int32_t* size)
{
    if (m_getParamBuffer)
        m_getParamBuffer(name, strength, params, size);
}

// Buffers from GetParamBuffer go back to the module that made them; 0 is returned when its
// function is gone.
int32_t ZVKXPluginManager::ReleaseParamBuffer(void* params)
{
    return m_releaseParamBuffer ? m_releaseParamBuffer(params) : 0;
}

void ZVKXPluginManager::GetFilterGroupParam(const char* name, int32_t progress, FilterGroupParam** group)
{
    if (m_getFilterGroupParam)
        m_getFilterGroupParam(name, progress, group);
}

void ZVKXPluginManager::ReleaseFilterGroupParam(FilterGroupParam* group)
{
    if (m_releaseFilterGroupParam)
        m_releaseFilterGroupParam(group);
}
