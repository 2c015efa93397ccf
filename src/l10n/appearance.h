#pragma once

#include <QObject>

#include <functional>

// Which of the two colour sets the screens are drawn in. AppColorScheme::current() and
// JournalColors::current() answer in the active one; printing is always drawn light.
enum class Appearance { light, dark };

class ActiveAppearance : public QObject {
    Q_OBJECT

public:
    static Appearance get();
    static bool isDark() { return get() == Appearance::dark; }
    // Makes `appearance` the active one; when it changes, every watcher is told after the
    // colours have changed.
    static void set(Appearance appearance);
    // Calls `changed` whenever the active appearance changes, as long as `context` lives.
    static QMetaObject::Connection watch(QObject* context, std::function<void()> changed);
    // Calls `apply` now and again at every change, as long as `context` lives: for colours a
    // widget is given once (a style sheet, an icon picture) rather than reads as it paints.
    static void follow(QObject* context, std::function<void()> apply);

Q_SIGNALS:
    void changed();

private:
    ActiveAppearance() = default;
    static ActiveAppearance& instance();
    Appearance active_ = Appearance::light;
};
