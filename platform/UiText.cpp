/*
 * Keeps one process-wide text source behind a mutex. SetUiTextSource replaces it,
 * ClearUiTextSource removes it only for the owner that set it, and UiText asks it for an id before
 * falling back to the English text.
 */
#include "platform/UiText.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Current {
    const void* owner = nullptr;
    std::shared_ptr<const UiTextSource> source;
};

std::mutex g_mutex;
Current g_current;

std::shared_ptr<const UiTextSource> source()
{
    std::lock_guard lock(g_mutex);
    // The shared pointer is copied under the lock, so the source is called with the lock released.
    // It stays alive even if another thread replaces it meanwhile.
    return g_current.source;
}

} // namespace

void SetUiTextSource(const void* owner, UiTextSource source)
{
    std::lock_guard lock(g_mutex);
    g_current = {owner, source ? std::make_shared<const UiTextSource>(std::move(source)) : nullptr};
}

void ClearUiTextSource(const void* owner)
{
    std::lock_guard lock(g_mutex);
    // A clear by an earlier owner leaves a source set later by another owner in place.
    if (g_current.owner == owner)
        g_current = {};
}

std::string UiText(int id, std::string_view english)
{
    if (auto s = source()) {
        std::string text = (*s)(id);
        if (!text.empty())
            return text;
    }
    return std::string(english);
}

std::string UiText(int id, std::string_view english, std::initializer_list<std::string_view> args)
{
    return FillTextArgs(UiText(id, english), args);
}

std::string FillTextArgs(std::string_view pattern, std::initializer_list<std::string_view> args)
{
    std::vector<std::string_view> list(args);
    std::string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            // Only one digit is read, so "%12" is argument 1 followed by '2'. %0, or a number with
            // no argument, is copied as it stands.
            size_t n = static_cast<size_t>(pattern[i + 1] - '1');
            if (n < list.size()) {
                out += list[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
