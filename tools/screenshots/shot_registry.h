#pragma once

// The screens `make screenshots` renders. A screen file adds its pictures with
//
//     REGISTER_SHOT("day_busy_ja", [](ShotContext& c) {
//         c.useLanguage(AppLanguage::ja);
//         c.window().show();        // the real root window over the fixture store
//         return c.grabWindow();
//     });
//
// Each shot runs in a fresh ShotContext: a temporary preference file and documents folder
// with the notebooks the shot asks for. The picture is written as docs/screenshots/<name>.png.

#include "models/app_appearance.h"
#include "models/notebook_profile.h"

#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class DayNotifier;
class MyApp;
class ScopeFixture;
class QWidget;

class ShotContext {
public:
    explicit ShotContext(const QList<NotebookProfile>& notebooks = {});
    ~ShotContext();

    ScopeFixture& fixture() { return *fixture_; }
    DayNotifier& day();
    void useLanguage(AppLanguage language);
    // The appearance setting (light unless a shot asks for another).
    void useAppearance(AppAppearance appearance);
    // The root window at 1280 × 720, made on first use.
    MyApp& window();
    // Lets events, animations and repaints settle for `ms`, then renders the window.
    QImage grabWindow(int ms = 400);
    static void settle(int ms);

private:
    std::unique_ptr<ScopeFixture> fixture_;
    std::unique_ptr<MyApp> window_;
};

struct Shot {
    QString name;
    std::function<QImage()> render;
};

QList<Shot>& shotRegistry();

struct ShotRegistration {
    ShotRegistration(const char* name, std::function<QImage()> render) {
        shotRegistry().append({QString::fromLatin1(name), std::move(render)});
    }
};

#define SHOT_CONCAT_(a, b) a##b
#define SHOT_CONCAT(a, b) SHOT_CONCAT_(a, b)
#define REGISTER_SHOT(name, body) \
    static const ShotRegistration SHOT_CONCAT(shotRegistration_, __LINE__)(name, body)
