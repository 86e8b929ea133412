#pragma once
// The one way a window runs our code from a signal. connectGuarded connects like QObject::connect, and what the
// slot throws (a std::exception or anything else) stops at the slot: it becomes an error message that names the
// command the user set off ("name: reason"), and the program goes on. Nothing unwinds through Qt's signal code.
// runGuarded is the same guard for work that a window runs outside a slot.
#include "platform/MessageSink.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

// The name of a command as the user knows it, taken when a failure is reported, so that it follows the language
// shown at that moment: a fixed text, a text of the language file (with its English form for the programs that
// have no language), or the caption of the action or button that stands for the command. An empty name reports
// the reason alone.
class CommandName {
public:
    CommandName() = default;
    CommandName(const char* fixed) : m_fixed(QString::fromUtf8(fixed)) {}
    CommandName(QString fixed) : m_fixed(std::move(fixed)) {}
    CommandName(int textId, const char* english) : m_textId(textId), m_fixed(QString::fromUtf8(english)) {}
    CommandName(const QObject* captioned) : m_captioned(const_cast<QObject*>(captioned)), m_byObject(true) {}

    std::string text() const;

private:
    int m_textId = 0;
    QString m_fixed;
    QPointer<QObject> m_captioned;
    bool m_byObject = false;
};

// The caption that names the command behind `object`: an action's text, a tool button's action, the highlighted
// item of a menu, a button's text or hint, a field's label, a group's or menu's title, a window's title; else its
// object name or, without one, its class.
std::string CommandCaption(const QObject* object);

// Reports that the command `what` failed for `reason`, through `sink`, or without one through the application's
// sink (a message box of its own when it has none). A failure while a report is on screen (a timer that fails at
// every tick) goes to standard error only. Never throws.
void ReportCommandFailure(MessageSink* sink, const CommandName& what, std::string_view reason) noexcept;

// Runs `work` for the command `what`; what it throws is reported as ReportCommandFailure does.
template <class Work>
void runGuarded(MessageSink* sink, const CommandName& what, Work&& work) noexcept
{
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& e) {
        ReportCommandFailure(sink, what, e.what());
    } catch (...) {
        ReportCommandFailure(sink, what, {});
    }
}

template <class Work>
void runGuarded(MessageSink& sink, const CommandName& what, Work&& work) noexcept
{
    runGuarded(&sink, what, std::forward<Work>(work));
}

namespace connect_guarded_detail {

template <class F, class Args, std::size_t... I>
constexpr bool invocableWithFirst(std::index_sequence<I...>)
{
    return std::is_invocable_v<F&, std::tuple_element_t<I, Args>...>;
}

// Calls `f` with as many of the leading `args` as it takes, as Qt does with a slot that takes fewer arguments
// than its signal gives.
template <std::size_t Count, class F, class Args>
void invokeLeading(F& f, Args& args)
{
    if constexpr (invocableWithFirst<F, Args>(std::make_index_sequence<Count>{}))
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::invoke(f, std::get<I>(args)...);
        }(std::make_index_sequence<Count>{});
    else if constexpr (Count > 0)
        invokeLeading<Count - 1>(f, args);
    else
        static_assert(Count > 0, "the slot takes arguments that the signal does not give");
}

template <class Receiver, class F>
auto guardedSlot(MessageSink* sink, Receiver* receiver, CommandName what, F&& f)
{
    return [sink, receiver, what = std::move(what), f = std::forward<F>(f)](const auto&... args) mutable -> void {
        runGuarded(sink, what, [&] {
            if constexpr (std::is_member_function_pointer_v<std::decay_t<F>>) {
                auto all = std::forward_as_tuple(receiver, args...);
                invokeLeading<sizeof...(args) + 1>(f, all);
            } else {
                auto all = std::forward_as_tuple(args...);
                invokeLeading<sizeof...(args)>(f, all);
            }
        });
    };
}

} // namespace connect_guarded_detail

// Connects `signal` of `sender` to `f` (a callable, or a member function of `receiver`), which runs while
// `receiver` lives; a failure of `f` is reported as the command `what`.
template <class Sender, class Signal, class Receiver, class F>
QMetaObject::Connection connectGuarded(MessageSink& sink, const Sender* sender, Signal signal, Receiver* receiver,
    CommandName what, F&& f, Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(sender, signal, receiver,
        connect_guarded_detail::guardedSlot(&sink, receiver, std::move(what), std::forward<F>(f)), type);
}

// The same, reported through the application's sink.
template <class Sender, class Signal, class Receiver, class F>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Receiver* receiver, CommandName what,
    F&& f, Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(sender, signal, receiver,
        connect_guarded_detail::guardedSlot(nullptr, receiver, std::move(what), std::forward<F>(f)), type);
}
