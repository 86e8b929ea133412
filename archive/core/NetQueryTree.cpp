/*
 * Turns the dcmdump text of query responses into attribute lists, builds node data and captions
 * from them, and keeps the results as a tree of patients, studies, series and images.
 * ParseDumpText splits the text and ParseDumpLine reads each element line; QueryNodeData then
 * picks the fields of one level, and TQueryTree::Add links the new node under a parent of the
 * level just above. Nodes lists the tree depth-first, and NextTicked walks that list to find the
 * next ticked node of a level, optionally skipping nodes whose queried flag is set. The filter
 * helpers decide from the filter rows whether a search begins with the patient query.
 */
#include "archive/core/NetQueryTree.h"

#include "frame/core/uFunctions.h"

#include "imagefiles/HeaderFields.h"

#include <algorithm>
#include <charconv>
#include <strings.h>

namespace {

// optionalValue treats a value that reads exactly this text as empty, alongside elements flagged
// NoValue.
constexpr std::string_view kNoValue = "no value available";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool sameText(std::string_view a, std::string_view b)
{
    // Lengths are compared first, so strncasecmp covers every byte and "0010" never matches
    // "00101".
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string upper(std::string_view text)
{
    std::string u(text);
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return u;
}

const TDcmAttribute* findAttribute(const std::vector<TDcmAttribute>& attributes, std::string_view group,
    std::string_view element)
{
    // Linear search that returns the first match; later duplicates of a tag are never seen.
    for (const auto& a : attributes)
        if (sameText(a.Group, group) && sameText(a.Element, element))
            return &a;
    return nullptr;
}

const TDcmAttribute* findAttribute(const std::vector<TDcmAttribute>& attributes, DicomTag tag)
{
    return findAttribute(attributes, GroupText(tag), ElementText(tag));
}

// A value of a field other than a UID: empty for an element without a value.
std::string optionalValue(const std::vector<TDcmAttribute>& attributes, DicomTag tag)
{
    const TDcmAttribute* a = findAttribute(attributes, tag);
    return !a || a->NoValue || a->Value == kNoValue ? std::string() : a->Value;
}

std::string requiredValue(const std::vector<TDcmAttribute>& attributes, DicomTag tag)
{
    // UIDs go through AttributeValue, which returns Value as it stands, without the NoValue or "no
    // value available" checks of optionalValue.
    return AttributeValue(attributes, GroupText(tag), ElementText(tag));
}

// dcmdump's comment after a value, "  0, 0 Name": the length and the number of values both 0.
bool emptyElement(std::string_view comment)
{
    // Each call skips leading blanks and tabs, parses a decimal integer and moves past it; when no
    // digits follow, from_chars reports an error and consumes nothing.
    auto number = [&](int& n) {
        comment = comment.substr(std::min(comment.size(), comment.find_first_not_of(" \t")));
        auto [end, ec] = std::from_chars(comment.data(), comment.data() + comment.size(), n);
        comment.remove_prefix(static_cast<size_t>(end - comment.data()));
        return ec == std::errc();
    };
    int length = -1, values = -1;
    // For "  0, 0 PatientsName" both numbers read 0 and the result is true; "  8, 1 PatientsName"
    // parses but fails the zero test, and text without a leading number and comma gives false.
    if (!number(length) || !comment.starts_with(','))
        return false;
    comment.remove_prefix(1);
    return number(values) && length == 0 && values == 0;
}

void addTo(std::vector<TQueryNode*>& nodes, const std::vector<std::unique_ptr<TQueryNode>>& level)
{
    // Depth-first pre-order: each node is pushed before its whole subtree, then its next sibling
    // follows.
    for (const auto& node : level) {
        nodes.push_back(node.get());
        addTo(nodes, node->children);
    }
}

} // namespace

const std::vector<TNetFilterRow>& NetFilterDefaultRows()
{
    using namespace tags;
    // Built once on the first call; StudyDate appears twice so rows 6 and 7 can bound a date range
    // from both sides.
    static const std::vector<TNetFilterRow> rows = {
        {PatientName, "PatientsName", "~"},
        {PatientId, "PatientID", "="},
        {Modality, "Modality", "="},
        {AccessionNumber, "AccessionNumber", "="},
        {PatientBirthDate, "PatientsBirthDate", "="},
        {StudyDate, "StudyDate", ">="},
        {StudyDate, "StudyDate", "<="},
    };
    return rows;
}

std::vector<std::string_view> NetFilterOperators(size_t row)
{
    // Rows 1 to 4 are the name, ID, modality and accession rows of NetFilterDefaultRows; any other
    // row number, 0 included, gets the range operators.
    if (row >= 1 && row <= 4)
        return {"=", "~"};
    return {"<=", "=", ">="};
}

std::string FilterValue(const std::vector<TQuery>& rows, std::string_view group, std::string_view element)
{
    for (const auto& row : rows)
        if (sameText(row.Group, group) && sameText(row.Element, element))
            return row.Value;
    return {};
}

bool PatientQueryWanted(const std::vector<TQuery>& rows)
{
    auto given = [&](DicomTag tag) { return !FilterValue(rows, GroupText(tag), ElementText(tag)).empty(); };
    bool name = given(tags::PatientName);
    bool id = given(tags::PatientId);
    bool study = given(tags::StudyInstanceUid);
    // Traced: nothing given, name only, ID only, name and ID, or name and study UID give true;
    // study UID alone, ID with study UID, or all three give false.
    return (!name && !id && !study) || (name && !id) || (id && !study);
}

std::optional<TDcmAttribute> ParseDumpLine(std::string_view line)
{
    // A missing '(', a missing ',' after it or a missing ')' after the comma means the line holds
    // no element.
    size_t open = line.find('(');
    if (open == std::string_view::npos)
        return std::nullopt;
    size_t comma = line.find(',', open + 1);
    size_t close = comma == std::string_view::npos ? comma : line.find(')', comma + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    // The VR between two runs of blanks.
    size_t vr = close + 1;
    // The character right after ')' must be a blank, so "(0010,0010)PN" is refused.
    if (vr >= line.size() || !isBlank(line[vr]))
        return std::nullopt;
    while (vr < line.size() && isBlank(line[vr]))
        ++vr;
    size_t vrEnd = vr;
    while (vrEnd < line.size() && !isBlank(line[vrEnd]))
        ++vrEnd;
    size_t value = vrEnd;
    // A line that ends right after the VR has neither value nor '#' comment and is refused.
    if (value >= line.size())
        return std::nullopt;
    while (value < line.size() && isBlank(line[value]))
        ++value;
    // The value ends at the last run of blanks before a '#': a '#' inside the value stays part of it.
    size_t hash = std::string_view::npos;
    // Scans backwards, so the last '#' preceded by a blank starts the comment: in "[a #1]  # 6, 1
    // X" the inner "#1" stays in the value. A line with no such '#' after the value start is
    // refused.
    for (size_t i = line.size(); i-- > value;)
        if (line[i] == '#' && isBlank(line[i - 1])) {
            hash = i;
            break;
        }
    if (hash == std::string_view::npos)
        return std::nullopt;
    // hash - 1 is the blank before '#'; trailing blanks are then dropped without going back past
    // the VR's end, so an absent value gives empty text.
    size_t valueEnd = hash - 1;
    while (valueEnd > vrEnd && isBlank(line[valueEnd - 1]))
        --valueEnd;
    std::string_view text = valueEnd > value ? line.substr(value, valueEnd - value) : std::string_view();
    // dcmdump's "#  0, 0" after the value: neither length nor values.
    bool noValue = emptyElement(line.substr(hash + 1));
    // Raw is filled only for a bracketed value: text "[A^B ]" gives Raw "A^B " with caret and
    // blank kept, and an unbracketed value leaves it empty.
    std::string raw = text.size() >= 2 && text.front() == '[' && text.back() == ']'
        ? std::string(text.substr(1, text.size() - 2)) : std::string();
    return TDcmAttribute{std::string(line.substr(open + 1, comma - open - 1)),
        upper(line.substr(comma + 1, close - comma - 1)), CleanDicomText(text, false),
        std::string(line.substr(vr, vrEnd - vr)), std::move(raw), noValue};
}

std::vector<TDcmAttribute> ParseDumpText(std::string_view text)
{
    std::vector<TDcmAttribute> attributes;
    for (const std::string& line : SplitText(text, "\n")) {
        std::string_view l = line;
        // Handles CRLF text; blank lines and lines whose first non-blank is '#' are skipped, and
        // lines ParseDumpLine refuses are dropped without notice.
        if (l.ends_with('\r'))
            l.remove_suffix(1);
        size_t first = l.find_first_not_of(" \t");
        if (first == std::string_view::npos || l[first] == '#')
            continue;
        if (auto a = ParseDumpLine(l))
            attributes.push_back(std::move(*a));
    }
    return attributes;
}

std::string AttributeValue(const std::vector<TDcmAttribute>& attributes, std::string_view group,
    std::string_view element)
{
    const TDcmAttribute* a = findAttribute(attributes, group, element);
    return a ? a->Value : std::string();
}

const TQueryNode* TQueryNode::ancestor(TQueryLevel wanted) const
{
    // Starts at the node itself, so a study asked for its study returns itself; a patient asked
    // for its study walks past the root and gets nullptr.
    for (const TQueryNode* n = this; n; n = n->parent)
        if (n->level() == wanted)
            return n;
    return nullptr;
}

TQueryNode::Data QueryNodeData(TQueryLevel level, const std::vector<TDcmAttribute>& a)
{
    using namespace tags;
    // The alternative stored here must match the level, since TQueryNode::level reads the level
    // back from the variant index.
    switch (level) {
    case TQueryLevel::Patient: {
        TPatientAttribute p;
        // The values have no '^' left: keeping them cleaned only trims them.
        p.patientName = CleanDicomText(optionalValue(a, PatientName), true);
        p.patientId = CleanDicomText(optionalValue(a, PatientId), true);
        return p;
    }
    case TQueryLevel::Study: {
        TStudyAttribute s;
        s.studyInstanceUid = requiredValue(a, StudyInstanceUid);
        s.date = optionalValue(a, StudyDate);
        s.time = optionalValue(a, StudyTime);
        s.description = optionalValue(a, StudyDescription);
        s.accessionNumber = optionalValue(a, AccessionNumber);
        s.modalitiesInStudy = optionalValue(a, ModalitiesInStudy);
        return s;
    }
    case TQueryLevel::Series: {
        TSeriesAttribute s;
        s.seriesInstanceUid = requiredValue(a, SeriesInstanceUid);
        s.modality = optionalValue(a, Modality);
        s.seriesNumber = optionalValue(a, SeriesNumber);
        return s;
    }
    case TQueryLevel::Image: {
        TImagesAttribute i;
        i.sopInstanceUid = requiredValue(a, SopInstanceUid);
        i.number = optionalValue(a, InstanceNumber);
        i.kind = "image";
        return i;
    }
    }
    // Reached only for a value outside the enum; it yields a default-constructed variant, which
    // holds patient data.
    return {};
}

std::string QueryNodeCaption(const TQueryNode::Data& data, const QueryText& text)
{
    struct Caption {
        std::string operator()(const TPatientAttribute& p) const { return text(711, "Patient") + ": " + p.patientName; }
        std::string operator()(const TStudyAttribute& s) const { return text(716, "Study") + ": " + s.description; }
        std::string operator()(const TSeriesAttribute& s) const { return text(718, "Series") + ": " + s.seriesNumber; }
        std::string operator()(const TImagesAttribute& i) const { return text(719, "Image") + ": " + i.sopInstanceUid; }
        const QueryText& text;
    };
    // One overload per alternative gives every node kind a caption; an empty field leaves just the
    // label and ": ".
    return std::visit(Caption{text}, data);
}

void ShowQueryNodeInfo(const TQueryNode& node, DicomdirInfo& info)
{
    auto empty = [&](int from, int to) {
        for (int row = from; row <= to; ++row)
            info[row].clear();
    };
    // At most one branch runs; an image node matches none and leaves info untouched. Each cleared
    // range runs from the first constant through the second, inclusive.
    if (const auto* p = node.patient()) {
        info[InfoPatientName] = p->patientName;
        info[InfoPatientId] = p->patientId;
        empty(InfoStudyDescription, InfoSeriesNumber);
    } else if (const auto* s = node.study()) {
        info[InfoStudyDescription] = s->description;
        info[InfoStudyDate] = s->date;
        info[InfoStudyTime] = s->time;
        empty(InfoModality, InfoSeriesNumber);
    } else if (const auto* s = node.series()) {
        info[InfoModality] = s->modality;
        info[InfoSeriesNumber] = s->seriesNumber;
    }
}

TQueryNode* TQueryTree::Add(TQueryLevel level, const std::vector<TDcmAttribute>& attributes, TQueryNode* parent,
    bool ticked, const QueryText& text)
{
    // Refused before anything is built: a non-patient needs a parent whose level number is one
    // less, so a series under a patient returns nullptr and the tree stays as it was.
    if (level != TQueryLevel::Patient
        && (!parent || static_cast<int>(parent->level()) != static_cast<int>(level) - 1))
        return nullptr;
    auto node = std::make_unique<TQueryNode>();
    node->data = QueryNodeData(level, attributes);
    node->caption = QueryNodeCaption(node->data, text);
    node->ticked = ticked;
    // matchName comes from Raw, trimmed but with '^' kept, so the name stays as the peer sent it;
    // an element without a value leaves it empty.
    if (level == TQueryLevel::Patient)
        if (const TDcmAttribute* name = findAttribute(attributes, tags::PatientName); name && !name->NoValue)
            node->matchName = std::string(TrimBlanks(name->Raw));
    // A patient always becomes a root, even when a parent was passed.
    node->parent = level == TQueryLevel::Patient ? nullptr : parent;
    auto& siblings = node->parent ? node->parent->children : m_patients;
    siblings.push_back(std::move(node));
    // The tree owns the node through unique_ptr, so the returned pointer stays valid as siblings
    // are added, until Clear.
    return siblings.back().get();
}

std::vector<TQueryNode*> TQueryTree::Nodes() const
{
    std::vector<TQueryNode*> nodes;
    addTo(nodes, m_patients);
    return nodes;
}

TQueryNode* TQueryTree::NextTicked(TQueryLevel level, const TQueryNode* after, bool unqueried) const
{
    std::vector<TQueryNode*> nodes = Nodes();
    auto from = nodes.begin();
    if (after) {
        // When after is not in the tree, from stays at end and the result is nullptr rather than a
        // search from the start.
        from = std::find(nodes.begin(), nodes.end(), after);
        if (from != nodes.end())
            ++from;
    }
    auto found = std::find_if(from, nodes.end(), [&](const TQueryNode* n) {
        return n->level() == level && n->ticked && !(unqueried && n->queried);
    });
    return found == nodes.end() ? nullptr : *found;
}
