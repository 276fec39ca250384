#pragma once
// The application's access to frame effects: loads the effect engine and the
// effect modules from the frameworks folder beside the executables' folder
// (<bin>/../Frameworks/lib<name>.so), asks the engine to load the modules, and
// keeps the parameter functions of the frame-effect module. Everything runs on
// the GUI thread. Failures go to the Qt debug output.

#include "Framefx.h"
#include "kxcodec.h"

#include <QMap>
#include <QString>

#include <cstdint>

class QLibrary;

class ZVKXPluginManager
{
public:
    static ZVKXPluginManager* GetInstance();

    // True when the engine is loaded, also when a module could not be.
    bool Init();
    void UnInit();
    bool isInitialized() const { return m_initialized; }

    void* GetProcessAddress(const char* module, const char* symbol);
    // Hands a named effect (or, with a null name, none) to an engine watermark slot through the effect engine.
    uint32_t SetEffectNameParam(const char* module, KXCodecNameParamSetter setter, void* handle, const char* name,
                                const void* data, uint32_t size);

    void GetParamBuffer(const char* name, int32_t strength, void** params, int32_t* size);
    int32_t ReleaseParamBuffer(void* params);
    void GetFilterGroupParam(const char* name, int32_t progress, FilterGroupParam** group);
    void ReleaseFilterGroupParam(FilterGroupParam* group);

    // The folder that holds Frameworks/; the executable's parent folder unless set (tests).
    static void setBaseFolder(const QString& folder);
    static QString baseFolder();

    ~ZVKXPluginManager();

private:
    ZVKXPluginManager() = default;
    ZVKXPluginManager(const ZVKXPluginManager&) = delete;
    ZVKXPluginManager& operator=(const ZVKXPluginManager&) = delete;

    QString libraryPath(const QString& module) const;
    QLibrary* libraryFor(const QString& module, const QString& path);
    void loadModule(const QString& module, void* loadModuleFn, bool resolveParameterFunctions);

    bool m_initialized = false;
    QMap<QString, QLibrary*> m_libraries;
    QMap<QString, QString> m_paths;
    FramefxGetParamBufferFn m_getParamBuffer = nullptr;
    FramefxReleaseParamBufferFn m_releaseParamBuffer = nullptr;
    FramefxGetFilterGroupParamFn m_getFilterGroupParam = nullptr;
    FramefxReleaseFilterGroupParamFn m_releaseFilterGroupParam = nullptr;
};
