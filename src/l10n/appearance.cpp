/*
 * Keeps the light or dark choice in one object, built at first use, whose signal runs the
 * registered callbacks.
 */
#include "l10n/appearance.h"

ActiveAppearance& ActiveAppearance::instance() {
    static ActiveAppearance one;
    return one;
}

Appearance ActiveAppearance::get() { return instance().active_; }

void ActiveAppearance::set(Appearance appearance) {
    ActiveAppearance& one = instance();
    if (one.active_ == appearance) return;
    one.active_ = appearance;
    Q_EMIT one.changed();
}

QMetaObject::Connection ActiveAppearance::watch(QObject* context, std::function<void()> changed) {
    return connect(&instance(), &ActiveAppearance::changed, context, std::move(changed));
}

void ActiveAppearance::follow(QObject* context, std::function<void()> apply) {
    // Must run before the move below, which leaves `apply` without a usable target.
    apply();
    watch(context, std::move(apply));
}
