#pragma once

#include <QObject>

#include <memory>
#include <type_traits>
#include <utility>

// Watching one selected part of a notifier's state: `select` picks a value out of the state,
// and `onChange` is called with the new value only when a state change alters that value.
// The value current at the time of the call is remembered but not delivered; read it from
// `select(notifier->state())` to build the first time.
//
//     watchSelection(&settings, this, [](const SettingsState& s) { return s.appLanguage; },
//                    [this](AppLanguage language) { applyLanguage(language); });
//
// The connection ends with `context` (or the notifier). The selected type needs operator==.
template <typename Notifier, typename Select, typename OnChange>
QMetaObject::Connection watchSelection(Notifier* notifier, QObject* context, Select select, OnChange onChange) {
    using State = std::decay_t<decltype(notifier->state())>;
    using Value = std::decay_t<std::invoke_result_t<Select&, const State&>>;
    auto last = std::make_shared<Value>(select(notifier->state()));
    return QObject::connect(notifier, &Notifier::stateChanged, context,
                            [notifier, last, select = std::move(select), onChange = std::move(onChange)]() mutable {
                                Value next = select(notifier->state());
                                if (next == *last) return;
                                *last = std::move(next);
                                onChange(std::as_const(*last));
                            });
}
