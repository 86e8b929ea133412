/*
 * Tests the parts of the network query that need no peer: turning dcmdump lines into tag, VR and
 * value, deciding from the filter rows whether a patient query runs, the default filter rows, and
 * the tree of patient, study, series and image nodes that responses build. The text lookup here
 * returns "T" and the id, so a caption shows which text it used, as in "T711: ROSSI MARIO". Nodes
 * are added through TQueryTree::Add with their parent, and the tests then read their fields,
 * captions, ticks, tree order and the detail grid each one fills.
 */
#include "archive/core/NetQueryTree.h"

#include <gtest/gtest.h>

namespace {

std::string text(int id, std::string_view)
{
    return "T" + std::to_string(id);
}

TEST(NetQuery, DumpLinesGiveTheirElements)
{
    struct Case {
        std::string line;
        std::string group, element, value, vr;
    };
    // As the cases show, the element is upper-cased while the group keeps its case, a PN value has
    // its carets turned into blanks, a parenthesised value loses its parentheses, and a # inside
    // the brackets stays part of the value.
    for (const auto& c : std::vector<Case>{
             {"(0010,0010) PN [ALPHA^ONE]                             #  10, 1 PatientName", "0010", "0010",
              "ALPHA ONE", "PN"},
             {"(0008,1030) LO [CT #2 chest]                            #  12, 1 StudyDescription", "0008", "1030",
              "CT #2 chest", "LO"},
             {"(0008,0050) SH (no value available)                     #   0, 0 AccessionNumber", "0008", "0050",
              "no value available", "SH"},
             {"(0020,000d) UI [1.2.3]                                  #   6, 1 StudyInstanceUID", "0020", "000D",
              "1.2.3", "UI"},
             {"  (fffe,e000) na (Item with explicit length #=0)        #   0, 1 Item", "fffe", "E000",
              "Item with explicit length #=0", "na"},
             {"(0008,0016) UI =CTImageStorage                          #  26, 1 SOPClassUID", "0008", "0016",
              "CTImageStorag", "UI"},
             // The brackets go after the trimming: blanks inside them stay.
             {"(0010,0010) PN [ ^Rossi^ ]\t#  10, 1 PatientName", "0010", "0010", "  Rossi  ", "PN"},
             {"(0010,0020) LO [] # 0, 0 PatientID", "0010", "0020", "", "LO"},
         }) {
        std::optional<TDcmAttribute> a = ParseDumpLine(c.line);
        ASSERT_TRUE(a) << c.line;
        EXPECT_EQ(a->Group, c.group) << c.line;
        EXPECT_EQ(a->Element, c.element) << c.line;
        EXPECT_EQ(a->Value, c.value) << c.line;
        EXPECT_EQ(a->VR, c.vr) << c.line;
    }
    // Each of these gives no element: header comments, blank text, a line without the trailing #
    // part, no blank between tag and VR, or a tag without its comma.
    for (const std::string line : {"", "   \t", "# Dicom-File-Format", "# Used TransferSyntax: Little Endian Explicit",
                                   "garbage", "(0010,0010) PN [ALPHA]", "(0010,0010)PN [A] # 2, 1 X",
                                   "(0010 0010) PN [A] # 2, 1 X"})
        EXPECT_FALSE(ParseDumpText(line).size()) << line;
}

TEST(NetQuery, ADumpTextGivesItsElementsInOrderAndTagsCompareWithoutCase)
{
    // The header and blank lines are skipped, a line ending in \r\n still parses, and the blank
    // inside [STUDY ] is kept.
    const std::string dump = "\n# Dicom-File-Format\n\n# Dicom-Data-Set\n"
                             "(0008,0052) CS [STUDY ]                                 #   6, 1 QueryRetrieveLevel\r\n"
                             "(0020,000d) UI [1.2.840.1]                              #  10, 1 StudyInstanceUID\n"
                             "(0020,000d) UI [9.9]                                    #   4, 1 StudyInstanceUID\n";
    std::vector<TDcmAttribute> a = ParseDumpText(dump);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].Value, "STUDY ");
    // Of the two StudyInstanceUID lines the first one's value is returned, whichever case the
    // element is given in, and a tag that is absent gives an empty string.
    EXPECT_EQ(AttributeValue(a, "0020", "000D"), "1.2.840.1");
    EXPECT_EQ(AttributeValue(a, "0020", "000d"), "1.2.840.1");
    EXPECT_EQ(AttributeValue(a, "0008", "0060"), "");
}

TEST(NetQuery, TheSearchStartsThePatientQueryOnlyWhenTheFilterAsksForIt)
{
    auto rows = [](std::string name, std::string id, std::string study) {
        return std::vector<TQuery>{{"0010", "0010", "~", name}, {"0010", "0030", "=", "19500101"},
                                   {"0010", "0020", "=", id},   {"0020", "000d", "=", study},
                                   {"0010", "0020", "=", "second row of the tag"}};
    };
    struct Case {
        std::string name, id, study;
        bool wanted;
    };
    // From the table: without a study UID the patient query always runs; with one it runs only
    // when a name is given and the ID is empty, as with ROSSI and 1.2.
    for (const auto& c : std::vector<Case>{{"", "", "", true},
                                           {"ROSSI", "", "", true},
                                           {"ROSSI", "", "1.2", true},
                                           {"", "P1", "", true},
                                           {"ROSSI", "P1", "", true},
                                           {"", "", "1.2", false},
                                           {"", "P1", "1.2", false},
                                           {"ROSSI", "P1", "1.2", false}})
        EXPECT_EQ(PatientQueryWanted(rows(c.name, c.id, c.study)), c.wanted)
            << "name '" << c.name << "' id '" << c.id << "' study '" << c.study << "'";
    // Without a study row (the default rows) the patient query always runs.
    EXPECT_TRUE(PatientQueryWanted({{"0010", "0010", "~", "X"}, {"0010", "0020", "=", "Y"}}));
    // The empty first ID row gives an empty value, even though a later row of the same tag holds
    // one.
    EXPECT_EQ(FilterValue(rows("", "", ""), "0010", "0020"), "");
}

TEST(NetQuery, TheDefaultFilterRowsAndTheirOperators)
{
    const auto& rows = NetFilterDefaultRows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].name, "PatientsName");
    EXPECT_EQ(rows[0].op, "~");
    EXPECT_EQ(rows[6].name, "StudyDate");
    EXPECT_EQ(rows[6].op, "<=");
    // Argument 4 offers only equality and the fuzzy match; 5 and 12 offer the three comparisons.
    EXPECT_EQ(NetFilterOperators(4), (std::vector<std::string_view>{"=", "~"}));
    EXPECT_EQ(NetFilterOperators(5), (std::vector<std::string_view>{"<=", "=", ">="}));
    EXPECT_EQ(NetFilterOperators(12), (std::vector<std::string_view>{"<=", "=", ">="}));
}

// Builds the attributes of a response from "GGGG,EEEE" tags: the four characters before the comma
// are the group, those after it the element, and the VR stays empty.
std::vector<TDcmAttribute> attributes(std::initializer_list<std::pair<std::string, std::string>> values)
{
    std::vector<TDcmAttribute> a;
    for (const auto& [tag, value] : values)
        a.push_back({tag.substr(0, 4), tag.substr(5), value, ""});
    return a;
}

TEST(NetQuery, NodesTakeTheirFieldsAndCaptionsFromTheResponse)
{
    TQueryTree tree;
    TQueryNode* p = tree.Add(TQueryLevel::Patient,
                             attributes({{"0010,0010", " ROSSI MARIO "}, {"0010,0020", " P1 "}}), nullptr, false, text);
    ASSERT_NE(p, nullptr);
    // The outer blanks of the response values are trimmed away.
    EXPECT_EQ(p->patient()->patientName, "ROSSI MARIO");
    EXPECT_EQ(p->patient()->patientId, "P1");
    EXPECT_EQ(p->caption, "T711: ROSSI MARIO");
    TQueryNode* s = tree.Add(TQueryLevel::Study,
                             attributes({{"0020,000D", "no value available"}, {"0008,1030", "no value available"},
                                         {"0008,0020", "20240101"}, {"0008,0050", "A7"}}),
                             p, true, text);
    ASSERT_NE(s, nullptr);
    // In the study UID the text "no value available" stays as it is, while in the description it
    // becomes empty, so the caption ends in ": ".
    EXPECT_EQ(s->study()->studyInstanceUid, "no value available");
    EXPECT_EQ(s->study()->description, "");
    EXPECT_EQ(s->study()->date, "20240101");
    EXPECT_EQ(s->study()->accessionNumber, "A7");
    EXPECT_EQ(s->caption, "T716: ");
    EXPECT_TRUE(s->ticked);
    TQueryNode* se = tree.Add(TQueryLevel::Series,
                              attributes({{"0020,000E", "1.2.3"}, {"0008,0060", "MR"}, {"0020,0011", "4"}}), s, false, text);
    // A caption is the text of its level followed by the patient name, the study description, the
    // series number or the image SOP UID.
    EXPECT_EQ(se->caption, "T718: 4");
    TQueryNode* i = tree.Add(TQueryLevel::Image, attributes({{"0008,0018", "1.2.3.4"}, {"0020,0013", "7"}}), se, false, text);
    EXPECT_EQ(i->caption, "T719: 1.2.3.4");
    EXPECT_EQ(i->image()->number, "7");
    EXPECT_EQ(i->ancestor(TQueryLevel::Patient), p);
    EXPECT_EQ(i->ancestor(TQueryLevel::Series), se);
    // A node needs a parent of the level above.
    EXPECT_EQ(tree.Add(TQueryLevel::Series, {}, p, false, text), nullptr);
    EXPECT_EQ(tree.Add(TQueryLevel::Study, {}, nullptr, false, text), nullptr);
    EXPECT_EQ(tree.Nodes(), (std::vector<TQueryNode*>{p, s, se, i}));
}

TEST(NetQuery, TheDetailGridShowsTheRowsOfTheNodesLevel)
{
    TQueryTree tree;
    TQueryNode* p = tree.Add(TQueryLevel::Patient, attributes({{"0010,0010", "A"}, {"0010,0020", "P"}}), nullptr, false, text);
    TQueryNode* s = tree.Add(TQueryLevel::Study,
                             attributes({{"0008,1030", "D"}, {"0008,0020", "20240101"}, {"0008,0030", "1200"}}), p,
                             false, text);
    TQueryNode* se = tree.Add(TQueryLevel::Series, attributes({{"0008,0060", "CT"}, {"0020,0011", "3"}}), s, false, text);
    TQueryNode* i = tree.Add(TQueryLevel::Image, attributes({{"0008,0018", "1.2"}}), se, false, text);
    struct Case {
        const TQueryNode* node;
        DicomdirInfo want;
    };
    const DicomdirInfo full{"a", "b", "c", "d", "e", "f", "g"};
    for (const auto& c : std::vector<Case>{{p, {"A", "P", "", "", "", "", ""}},
                                           {s, {"a", "b", "D", "20240101", "1200", "", ""}},
                                           {se, {"a", "b", "c", "d", "e", "CT", "3"}},
                                           {i, full}}) {
        // Each node starts from a fully filled record: a node writes the fields of its own level,
        // clears those of the levels below, and leaves those above as they were; an image node
        // changes nothing.
        DicomdirInfo info = full;
        ShowQueryNodeInfo(*c.node, info);
        EXPECT_EQ(info, c.want) << c.node->caption;
    }
}

TEST(NetQuery, TheNextTickedNodeOfALevelComesInTreeOrderAndCanSkipQueriedOnes)
{
    TQueryTree tree;
    TQueryNode* p1 = tree.Add(TQueryLevel::Patient, {}, nullptr, true, text);
    TQueryNode* s1 = tree.Add(TQueryLevel::Study, {}, p1, true, text);
    TQueryNode* p2 = tree.Add(TQueryLevel::Patient, {}, nullptr, false, text);
    TQueryNode* s2 = tree.Add(TQueryLevel::Study, {}, p2, true, text);
    TQueryNode* s3 = tree.Add(TQueryLevel::Study, {}, p1, false, text);
    // Nodes gives tree order, with children after their parent, so s3, added last, comes before
    // p2.
    EXPECT_EQ(tree.Nodes(), (std::vector<TQueryNode*>{p1, s1, s3, p2, s2}));
    EXPECT_EQ(tree.NextTicked(TQueryLevel::Study, nullptr, true), s1);
    // The unticked s3 is passed over, and s2 is found although its patient p2 is not ticked.
    EXPECT_EQ(tree.NextTicked(TQueryLevel::Study, s1, true), s2);
    EXPECT_EQ(tree.NextTicked(TQueryLevel::Study, s2, true), nullptr);
    s1->queried = true;
    // With the third argument true a node marked queried is skipped; with false s1 is found again.
    EXPECT_EQ(tree.NextTicked(TQueryLevel::Study, nullptr, true), s2);
    EXPECT_EQ(tree.NextTicked(TQueryLevel::Study, nullptr, false), s1);
    // After p1 no patient is ticked, so the search ends with nullptr.
    EXPECT_EQ(tree.NextTicked(TQueryLevel::Patient, p1, false), nullptr);
    tree.Clear();
    EXPECT_TRUE(tree.Nodes().empty());
}

} // namespace
