#pragma once
// The user-visible texts of the code below the windows. Each has a number in KX_Viewer's text table and an
// English form: KX_Viewer shows the text of its language (its settings object is the text source while it
// exists); KX_Preview and the probes that run without settings show the English form.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// The text of an id in the current language; empty when it has none.
using UiTextSource = std::function<std::string(int id)>;

// `owner` names the source so that only its owner takes it back.
void SetUiTextSource(const void* owner, UiTextSource source);
void ClearUiTextSource(const void* owner);

// The source's text of `id`, or `english` when there is no source or it has no text.
std::string UiText(int id, std::string_view english);
// The same with %1, %2 ... replaced by the arguments, in one pass (an argument's own "%1" stays as it is).
std::string UiText(int id, std::string_view english, std::initializer_list<std::string_view> args);
std::string FillTextArgs(std::string_view pattern, std::initializer_list<std::string_view> args);
