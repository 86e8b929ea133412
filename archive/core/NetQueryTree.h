#pragma once
// The query side of the DICOM network window without a window: the filter grid's default rows and which query
// a search starts, the responses of a query read from their dcmdump text, and the patient, study, series and
// image tree that the responses make, with its check marks and the nodes that the next level queries.
#include "archive/core/DicomNodeAttributes.h"
#include "archive/core/DicomdirTree.h"
#include "archive/core/NetDicomService.h"
#include "imagefiles/DicomTags.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// ---- The filter grid -------------------------------------------------------------------------------------
// One default row of the network window's filter grid.
struct TNetFilterRow {
    DicomTag tag;
    std::string_view name, op;
};
// Rows 1 to 7 below the title row.
const std::vector<TNetFilterRow>& NetFilterDefaultRows();
// The operators that the operator cell of a row offers (`row` from 1, below the title row): "=" and "~" in
// rows 1 to 4, "<=", "=" and ">=" in the others.
std::vector<std::string_view> NetFilterOperators(size_t row);
// The title row: "Gr.", "Elem.", "Name", "", "Value", "VR"; and the column widths (the last hides "VR").
inline constexpr std::array<std::string_view, 6> kNetFilterTitles{"Gr.", "Elem.", "Name", "", "Value", "VR"};
inline constexpr std::array<int, 6> kNetFilterColumnWidths{30, 30, 90, 40, 95, 0};

// Whether a search starts the patient query, from the filter rows (each a group, element, operator and value;
// the value of a tag is that of its first row, empty without one): with the patient's name, its ID and the
// study's UID all empty; with a name and no ID; with an ID and no study UID. Tags compare without case.
bool PatientQueryWanted(const std::vector<TQuery>& rows);
// The value of the first row of the tag; empty when there is none.
std::string FilterValue(const std::vector<TQuery>& rows, std::string_view group, std::string_view element);

// ---- Responses ---------------------------------------------------------------------------------------------
// One element of a response, as dcmdump prints it.
struct TDcmAttribute {
    std::string Group;
    std::string Element; // upper case
    std::string Value;   // every '^' a blank, trimmed, without dcmdump's brackets (its first and last characters)
    std::string VR;
    std::string Raw;      // the value as it stands between dcmdump's brackets ('^' kept, not trimmed)
    bool NoValue = false; // dcmdump printed "(no value available)": the element is empty
};

// The element of one dump line "(gggg,eeee) VR VALUE  # length, multiplicity Name": the value runs from after
// the VR's blanks to the last blanks before a '#'. None for blank lines, comment lines ("# ...") and lines of
// another form.
std::optional<TDcmAttribute> ParseDumpLine(std::string_view line);
// Every element of a dump text, in order.
std::vector<TDcmAttribute> ParseDumpText(std::string_view text);
// The value of the first element of that tag (compared without case); empty when there is none.
std::string AttributeValue(const std::vector<TDcmAttribute>& attributes, std::string_view group,
    std::string_view element);

// ---- The result tree -----------------------------------------------------------------------------------------
enum class TQueryLevel { Patient, Study, Series, Image };

struct TQueryNode {
    using Data = std::variant<TPatientAttribute, TStudyAttribute, TSeriesAttribute, TImagesAttribute>;

    Data data;
    std::string caption;
    bool ticked = false;
    bool queried = false; // the query of the level below was issued for it
    std::string matchName; // a patient's name as the peer holds it, to find its studies when it has no ID
    TQueryNode* parent = nullptr;
    std::vector<std::unique_ptr<TQueryNode>> children;

    TQueryLevel level() const { return static_cast<TQueryLevel>(data.index()); }
    const TPatientAttribute* patient() const { return std::get_if<TPatientAttribute>(&data); }
    const TStudyAttribute* study() const { return std::get_if<TStudyAttribute>(&data); }
    const TSeriesAttribute* series() const { return std::get_if<TSeriesAttribute>(&data); }
    const TImagesAttribute* image() const { return std::get_if<TImagesAttribute>(&data); }
    // The node of that level at or above this one; none below it.
    const TQueryNode* ancestor(TQueryLevel level) const;
};

// The node data of a level from a response. The patient's name and ID are trimmed; the UIDs are taken as they
// come; an element without a value, and another value that reads "no value available", is left empty.
TQueryNode::Data QueryNodeData(TQueryLevel level, const std::vector<TDcmAttribute>& attributes);
// The caption: text 711 ": " and the patient's name; text 716 ": " and the study's description; text 718 ": "
// and the series number; text 719 ": " and the SOP Instance UID. `text` gives the text of an id, as UiText does.
using QueryText = std::function<std::string(int id, std::string_view english)>;
std::string QueryNodeCaption(const TQueryNode::Data& data, const QueryText& text);

// The detail grid (the rows of kDicomdirInfoLabels) for a node: a patient fills its name and ID and empties the
// study and series rows; a study fills its description, date and time and empties the series rows; a series
// fills its modality and number; an image changes nothing.
void ShowQueryNodeInfo(const TQueryNode& node, DicomdirInfo& info);

class TQueryTree {
public:
    void Clear() { m_patients.clear(); }
    // A new node of the level from a response, under `parent` (none for a patient). None, and nothing added,
    // for a study, series or image without a parent of the level above.
    TQueryNode* Add(TQueryLevel level, const std::vector<TDcmAttribute>& attributes, TQueryNode* parent,
        bool ticked, const QueryText& text);
    const std::vector<std::unique_ptr<TQueryNode>>& Patients() const { return m_patients; }
    // Every node, a node before its children.
    std::vector<TQueryNode*> Nodes() const;
    // The first ticked node of the level that comes after `after` in tree order (from the start without one);
    // with `unqueried`, only a node whose query has not been issued.
    TQueryNode* NextTicked(TQueryLevel level, const TQueryNode* after, bool unqueried) const;

private:
    std::vector<std::unique_ptr<TQueryNode>> m_patients;
};
