/*
 * Runs a line-based script against EchoSteps, with a ScriptedImage for each image and a Runner as
 * the window. RunEchoScript splits the script into lines and gives each to Runner::line, which
 * adds images, sets their fields, presses buttons, changes frames and activates or closes images;
 * the first rejected line ends the run and is recorded as the error. The first image creates the
 * EchoSteps, and Runner collects report lines, log lines and front events in its EchoScriptResult.
 * finish then appends a one-line summary of the steps' state. ScriptedImage answers the steps'
 * queries from fields the script sets.
 */
#include "tests/common/EchoScript.h"

#include "imageview/engine/ImageTools.h"
#include "imageview/engine/uDrawingObject.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <sstream>

namespace kxtest {

namespace {

// ScriptedImage holds a reference to a Runner before Runner is defined, and its BringToFront is
// defined after Runner for the same reason.
class Runner;

// Keeps empty parts between separators ("a,,b" gives "a", "", "b"), but a trailing separator adds
// no empty last part and empty text gives an empty vector.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// Its fields are public so that set and Runner can read and write them directly. The getters for
// curve values return 0 unless the tool is polygon or freehand.
class ScriptedImage final : public EchoImage {
public:
    ScriptedImage(Runner& runner, std::string name, int frames, std::string unitX, std::string unitY)
        : name(std::move(name)), frames(frames), unitX(std::move(unitX)), unitY(std::move(unitY)), m_runner(runner)
    {
    }

    // A member by its name without "DCM"; false for an unknown name or a wrong value.
    bool set(const std::string& member, const std::string& value);

    int DCMtool() const override { return tool; }
    // Choosing freehand clears the contour values and choosing the second line resets its ends to
    // -1; any other tool keeps both.
    void setDCMtool(int t) override
    {
        tool = t;
        if (t == itFreehand)
            forgetContour(); // a new tool starts with an empty object of its kind
        if (t == itLine2)
            line2 = {-1, -1, -1, -1};
    }
    void SelectFreehandTool() override { setDCMtool(itFreehand); }
    // Puts both axes back to -1 and the tool back to the default, undoing earlier setDCMxAxis and
    // setDCMyAxis calls.
    void ResetMModeAxes() override
    {
        xAxis = yAxis = -1;
        tool = itDefault;
    }
    int DCMgetX() const override { return getX; }
    int DCMgetY() const override { return getY; }
    void setDCMxAxis(int y) override { xAxis = y; }
    void setDCMyAxis(int x) override { yAxis = x; }
    void DCMSaveImage() override {}
    void DCMrestoreImage() override {}
    void DCMClear() override
    {
        forgetContour();
        line2 = {-1, -1, -1, -1};
    }
    void DCMlineDraw(int x1, int y1, int x2, int y2) override { measure(x1, y1, x2, y2); }
    double DCMlineMM() const override { return lineMM; }
    double DCMarea() const override { return curveTool() ? area : 0; }
    int DCMxBetween() const override { return xBetween; }
    int DCMyBetween() const override { return yBetween; }
    int DCMxMoreDistant(int, int) const override { return tool == itFreehand ? xMoreDistant : 0; }
    int DCMyMoreDistant(int, int) const override { return tool == itFreehand ? yMoreDistant : 0; }
    double DCMxFirstPoint() const override { return curveTool() ? xFirstPoint : 0; }
    double DCMxLastPoint() const override { return curveTool() ? xLastPoint : 0; }
    int DCMyMin() const override { return curveTool() ? yMin : 0; }
    int DCMyMax() const override { return curveTool() ? yMax : 0; }
    // Setting the tool first resets the stored ends to -1; the measured length and the new ends
    // are then written over them.
    void DCMline2Draw(int x1, int y1, int x2, int y2) override
    {
        setDCMtool(itLine2);
        measure(x1, y1, x2, y2);
        line2 = {x1, y1, x2, y2};
    }
    int DCMline2x1() const override { return line2[0]; }
    int DCMline2y1() const override { return line2[1]; }
    int DCMline2x2() const override { return line2[2]; }
    int DCMline2y2() const override { return line2[3]; }
    // Gives 0 until a second line has been drawn, which is known from its x2 being no longer -1.
    double DCMvolumeSimpson() override { return line2[2] < 0 ? 0 : volumeSimpson; }
    void setDCMshowSimpson(bool on) override { showSimpson = on; }
    // Out-of-range disc indices give -1 instead of reading outside segments.
    double DCMsegSimpson(int i) const override { return i >= 0 && i < kEchoDiscCount ? segments[size_t(i)] : -1; }
    // The chords lie across the long axis at its disc positions: (i, 2i) to (i + 1, 2i + 1).
    int DCMsegSimpson1(int i, bool y) const override { return y ? 2 * i : i; }
    // For example disc 3 gives the chord (3,6) to (4,7).
    int DCMsegSimpson2(int i, bool y) const override { return y ? 2 * i + 1 : i + 1; }
    double DCMmmWid() const override { return mmWid; }
    double DCMmmHt() const override { return mmHt; }
    int DCMzoomPct() const override { return zoomPct; }
    int DCMslice() const override { return slice; }
    // Requests above the frame count are ignored and those below 1 clamp to 1: with three frames,
    // 5 keeps the slice, 0 gives 1, 2 gives 2.
    void setDCMslice(int s) override
    {
        if (s <= frames)
            slice = std::max(s, 1);
    }
    int DCMimageSlices() const override { return frames; }
    std::string EchoFileName() const override { return name; }
    std::string CalibrationUnitsX() const override { return unitX; }
    std::string CalibrationUnitsY() const override { return unitY; }
    void SetWheelPaging(bool on) override { wheel = on; }
    void BringToFront() override;

    std::string name;
    int frames;
    std::string unitX, unitY;
    int tool = itDefault;
    double area = 0, lineMM = 0, mmWid = 1, mmHt = 1, volumeSimpson = 0, xFirstPoint = -1, xLastPoint = -1;
    int getX = 0, getY = 0, xAxis = -1, yAxis = -1, xBetween = -1, yBetween = -1, xMoreDistant = 0,
        yMoreDistant = 0, yMin = 0, yMax = 0, zoomPct = 100, slice = 1;
    std::array<int, 4> line2{-1, -1, -1, -1};
    std::array<double, kEchoDiscCount> segments{};
    bool showSimpson = false, wheel = true;

private:
    bool curveTool() const { return tool == itPolygon || tool == itFreehand; }
    void forgetContour()
    {
        area = 0;
        xBetween = yBetween = -1;
        xFirstPoint = xLastPoint = -1;
        yMin = yMax = xMoreDistant = yMoreDistant = 0;
    }
    // The lines come in image pixels, whatever the zoom.
    void measure(int x1, int y1, int x2, int y2) { lineMM = MeasureSegment(x1, y1, x2, y2, 100, mmWid, mmHt).Length; }
    // The Runner that owns this image through its image list; BringToFront reports through it.
    Runner& m_runner;
};

// Looks the member up in the real table, then the integer table, and parses the value into that
// field through a pointer to member. segSimpson takes one value for every disc or exactly
// kEchoDiscCount values, one per disc; any other count is rejected. line2Draw takes four
// comma-separated integers and goes through DCMline2Draw, so it also sets the tool and the line
// length.
bool ScriptedImage::set(const std::string& member, const std::string& value)
{
    static const std::pair<const char*, double ScriptedImage::*> reals[] = {
        {"area", &ScriptedImage::area}, {"lineMM", &ScriptedImage::lineMM}, {"mmWid", &ScriptedImage::mmWid},
        {"mmHt", &ScriptedImage::mmHt}, {"volumeSimpson", &ScriptedImage::volumeSimpson},
        {"xFirstPoint", &ScriptedImage::xFirstPoint}, {"xLastPoint", &ScriptedImage::xLastPoint}};
    static const std::pair<const char*, int ScriptedImage::*> integers[] = {
        {"tool", &ScriptedImage::tool}, {"getX", &ScriptedImage::getX}, {"getY", &ScriptedImage::getY},
        {"xBetween", &ScriptedImage::xBetween}, {"yBetween", &ScriptedImage::yBetween},
        {"xMoreDistant", &ScriptedImage::xMoreDistant}, {"yMoreDistant", &ScriptedImage::yMoreDistant},
        {"yMin", &ScriptedImage::yMin}, {"yMax", &ScriptedImage::yMax}, {"zoomPct", &ScriptedImage::zoomPct},
        {"slice", &ScriptedImage::slice}};
    for (const auto& [n, field] : reals)
        if (member == n)
            return TryParseDouble(value, this->*field);
    for (const auto& [n, field] : integers)
        if (member == n)
            return TryParseInt32(value, this->*field);
    if (member == "segSimpson") {
        const std::vector<std::string> radii = split(value, ',');
        if (radii.size() != 1 && radii.size() != size_t(kEchoDiscCount))
            return false;
        for (size_t i = 0; i < segments.size(); ++i)
            if (!TryParseDouble(radii[radii.size() == 1 ? 0 : i], segments[i]))
                return false;
        return true;
    }
    if (member == "line2Draw") {
        const std::vector<std::string> p = split(value, ',');
        std::array<int32_t, 4> v{};
        if (p.size() != 4)
            return false;
        for (size_t i = 0; i < 4; ++i)
            if (!TryParseInt32(p[i], v[i]))
                return false;
        DCMline2Draw(v[0], v[1], v[2], v[3]);
        return true;
    }
    return false;
}

// The echocardiography window and the main window's part: which image is active, and what the main window
// tells the steps when that changes.
class Runner final : public EchoWindow {
public:
    explicit Runner(EchoTexts texts) : m_texts(std::move(texts)) {}

    // Bold lines get a "* " prefix so that boldness shows in the plain-text result.
    void AddReportLine(const std::string& text, bool bold) override
    {
        result.report.push_back(bold ? "* " + text : text);
    }
    void ClearReport() override { result.report.clear(); }
    // Counted and reported as "scrolls" by finish.
    void ScrollReportToEnd() override { ++m_scrolls; }
    void ShowStatus(const std::string&) override {}
    void ShowCaption(const std::string& text) override { m_caption = text; }
    void ShowSlider(int, int, bool) override {}
    void LogLines(const std::vector<std::string>& lines) override
    {
        result.log.insert(result.log.end(), lines.begin(), lines.end());
    }
    // Set by the "check on" or "check off" command.
    bool SectionsShown() const override { return m_sections; }
    bool ProgramClosing() const override { return false; }

    bool line(const std::string& text);
    // Records "front" and the name as an event, then activates the image as if the main window had
    // reported it.
    void broughtBack(ScriptedImage& image)
    {
        result.events.push_back("front " + image.name);
        activate(&image);
    }
    void finish();

    EchoScriptResult result;

private:
    // Exact name match; nullptr when no image has the name, which lets the image command reject a
    // duplicate.
    ScriptedImage* find(const std::string& name) const
    {
        for (const auto& image : m_images)
            if (image->name == name)
                return image.get();
        return nullptr;
    }
    // WM_IMAGE_ACTIVATED: a window bound to another image is told; one bound to none is bound and captioned.
    void activate(ScriptedImage* image)
    {
        // m_active is updated even with no steps or a null image. The caption is the part after
        // the last '/', or the whole name when there is none, because npos + 1 wraps to 0:
        // "dir/a.dcm" gives "a.dcm".
        m_active = image;
        if (!m_steps || !image)
            return;
        if (m_steps->BoundImage() && m_steps->BoundImage() != image) {
            m_steps->ImageActivated(image);
        } else if (!m_steps->BoundImage()) {
            m_steps->BindImage(image->name, image);
            m_caption = image->name.substr(image->name.find_last_of('/') + 1);
        }
    }
    bool button(const std::string& name);

    EchoTexts m_texts;
    std::vector<std::unique_ptr<ScriptedImage>> m_images;
    ScriptedImage* m_active = nullptr;
    std::unique_ptr<EchoSteps> m_steps;
    std::string m_caption;
    bool m_sections = false;
    int m_scrolls = 0;
};

void ScriptedImage::BringToFront()
{
    m_runner.broughtBack(*this);
}

// actStop and actTrash go straight to the steps, Trash being told whether any image remains; a
// kind button starts that kind by exact name, and any other name fails the line.
bool Runner::button(const std::string& name)
{
    static const std::pair<const char*, int> kinds[] = {{"btnMModeSX", ekMModeSX}, {"btnMModeVSN", ekMModeVSN},
        {"btnMMode", ekMMode}, {"btnBModeVTD", ekBModeVTD}, {"btnMModeVTS", ekBModeVTS}, {"btnBMode", ekBMode},
        {"btnSimpson", ekSimpson}, {"btnDoppler", ekDoppler}};
    if (name == "actStop") {
        m_steps->Stop();
        return true;
    }
    if (name == "actTrash") {
        m_steps->Trash(!m_images.empty());
        return true;
    }
    for (const auto& [n, kind] : kinds)
        if (name == n) {
            m_steps->Start(kind);
            return true;
        }
    return false;
}

// Text after '#' is dropped and the rest is split on whitespace, so a blank or comment-only line
// is accepted. For example "image heart.dcm 3 cm cm/sec" adds an image with three frames and those
// units.
bool Runner::line(const std::string& text)
{
    std::istringstream in(text.substr(0, text.find('#')));
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty())
        return true;
    const std::string& command = words[0];
    // The frame count must be at least 1 and the name unused. The first image creates the
    // EchoSteps bound to it and sets the caption, and every new image is then activated.
    if (command == "image" && words.size() == 5) {
        int frames = 0;
        if (!TryParseInt32(words[2], frames) || frames < 1 || find(words[1]))
            return false;
        m_images.push_back(std::make_unique<ScriptedImage>(*this, words[1], frames, words[3], words[4]));
        ScriptedImage* image = m_images.back().get();
        if (!m_steps) {
            m_steps = std::make_unique<EchoSteps>(*this, m_texts, image, image->name);
            m_caption = image->name.substr(image->name.find_last_of('/') + 1);
        }
        activate(image);
        return true;
    }
    if (!m_steps)
        return false; // every other command needs an image
    // Each word after "set" must be name=value for the active image; the first bad word fails the
    // line, and pairs before it stay applied.
    if (command == "set" && words.size() >= 2 && m_active) {
        for (size_t i = 1; i < words.size(); ++i) {
            const size_t equals = words[i].find('=');
            if (equals == std::string::npos || !m_active->set(words[i].substr(0, equals), words[i].substr(equals + 1)))
                return false;
        }
        return true;
    }
    if (command == "button" && words.size() == 2)
        return button(words[1]);
    if (command == "check" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
        m_sections = words[1] == "on";
        return true;
    }
    // "down" redraws the Simpson axis and "up" ends the mouse action, each taking no arguments.
    if ((command == "down" || command == "up") && words.size() == 1) {
        if (command == "down")
            m_steps->RedrawSimpsonAxis();
        else
            m_steps->HandleMouseUp();
        return true;
    }
    int n = 0;
    if (command == "slider" && words.size() == 2 && TryParseInt32(words[1], n)) {
        m_steps->SliderChanged(n);
        return true;
    }
    // The image clamps or ignores the number first, and the steps are then given the slice the
    // image actually kept.
    if (command == "frame" && words.size() == 2 && TryParseInt32(words[1], n) && m_active) {
        m_active->setDCMslice(n);
        m_steps->SetSlice(m_active->DCMslice());
        return true;
    }
    if (command == "activate" && words.size() == 2 && find(words[1])) {
        activate(find(words[1]));
        return true;
    }
    // The steps are told before the image is destroyed, while m_active still points to it;
    // afterwards the most recently added remaining image, or none, is activated.
    if (command == "close" && words.size() == 1 && m_active) {
        m_steps->ImageClosed();
        std::erase_if(m_images, [this](const auto& image) { return image.get() == m_active; });
        m_active = nullptr;
        activate(m_images.empty() ? nullptr : m_images.back().get());
        return true;
    }
    return false;
}

// Does nothing if no image was ever added. Otherwise it writes kind, step, slider value/maximum
// and whether it is enabled, then the bound image's wheel and tool ("-" without one), the caption
// and the scroll count.
void Runner::finish()
{
    if (!m_steps)
        return;
    auto onOff = [](bool on) { return on ? "on" : "off"; };
    // Every image handed to EchoSteps in this file is a ScriptedImage, so the cast reads the bound
    // one's wheel and tool fields.
    const auto* bound = static_cast<const ScriptedImage*>(m_steps->BoundImage());
    result.state = "kind " + std::to_string(m_steps->Kind()) + " step " + std::to_string(m_steps->Step()) +
                   " slider " + std::to_string(m_steps->SliderValue()) + "/" + std::to_string(m_steps->SliderMaximum()) +
                   " " + onOff(m_steps->SliderEnabled()) + " wheel " + (bound ? onOff(bound->wheel) : "-") +
                   " tool " + (bound ? std::to_string(bound->tool) : "-") + " caption " + m_caption +
                   " scrolls " + std::to_string(m_scrolls);
}

} // namespace

// Writes report lines, then a "log:" section, an "events:" section and the state line, with an
// error line only when one was set.
std::string EchoScriptResult::text() const
{
    std::string out;
    for (const std::string& l : report)
        out += l + "\n";
    out += "log:\n";
    for (const std::string& l : log)
        out += l + "\n";
    out += "events:\n";
    for (const std::string& l : events)
        out += l + "\n";
    out += state + "\n";
    if (!error.empty())
        out += "error: " + error + "\n";
    return out;
}

// Lines are numbered from 1 for the error text. After a failing line the run stops, but finish
// still runs so the state at that point is recorded.
EchoScriptResult RunEchoScript(const std::string& script, const EchoTexts& texts)
{
    Runner runner(texts);
    int number = 0;
    for (const std::string& l : split(script, '\n')) {
        ++number;
        if (!runner.line(l)) {
            runner.result.error = "line " + std::to_string(number) + ": " + l;
            break;
        }
    }
    runner.finish();
    return runner.result;
}

} // namespace kxtest
