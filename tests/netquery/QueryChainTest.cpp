// The query chain without a window or a peer: the jobs it asks for, the tree its responses make, the moves of a
// retrieve. The responses are dump texts handed in by a stand-in for dcmdump.
#include "archive/core/QueryChain.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// The text lookup gives only the id after a T, so captions can be compared exactly.
std::string text(int id, std::string_view)
{
    return "T" + std::to_string(id);
}

// One dump line of dcmdump's form; an empty value is dcmdump's "(no value available)".
std::string line(const std::string& tag, const std::string& vr, const std::string& value)
{
    if (value.empty())
        return "(" + tag + ") " + vr + " (no value available)  #   0, 0 X\n";
    // The number after # is the value's size, as dcmdump writes it, and X takes the place of the
    // element name.
    return "(" + tag + ") " + vr + " [" + value + "]  # " + std::to_string(value.size()) + ", 1 X\n";
}

std::string patient(const std::string& name, const std::string& id)
{
    return line("0010,0010", "PN", name) + line("0010,0020", "LO", id);
}
std::string study(const std::string& uid, const std::string& description = "S")
{
    return line("0020,000d", "UI", uid) + line("0008,1030", "LO", description);
}
std::string series(const std::string& uid, const std::string& number = "1")
{
    return line("0020,000e", "UI", uid) + line("0020,0011", "IS", number);
}
std::string image(const std::string& uid)
{
    return line("0008,0018", "UI", uid);
}

// A chain whose jobs are recorded and whose responses are the texts of `dumps`, by file name.
struct Chain {
    // TQueryChain gets three callables: one that starts a job, here recorded and then refused when
    // startsFail is set; the text lookup; and one that turns response files into dump texts, here
    // found by file name in dumps. chain is declared last, so jobs and dumps are built before it
    // and destroyed after it.
    explicit Chain(bool startsFail = false)
        : chain(
              [this, startsFail](const TChainJob& job) {
                  jobs.push_back(job);
                  return !startsFail;
              },
              text,
              [this](const std::vector<std::string>& files) {
                  std::vector<std::string> texts;
                  for (const auto& f : files)
                      texts.push_back(dumps[fs::path(f).filename().string()]);
                  return texts;
              })
    {
    }

    // Response files of the given dump texts, made in the test's folder.
    std::vector<std::string> respond(const std::vector<std::string>& texts)
    {
        std::vector<std::string> files;
        for (const auto& t : texts) {
            // The counter gives each response its own name across the whole test, r1.dcm, r2.dcm
            // and so on; the file only holds the word response, since its dump text comes from the
            // map.
            std::string name = "r" + std::to_string(++made) + ".dcm";
            dumps[name] = t;
            kxtest::writeFile(dir.file(name), "response");
            files.push_back(dir.file(name));
        }
        return files;
    }
    // The last job asked for ends with these responses.
    std::vector<TQueryNode*> answer(const std::vector<std::string>& texts, bool failed = false)
    {
        // jobs.at(answered++) takes the oldest job not yet answered, so answers must come in the
        // order the jobs were asked; with none left, at throws std::out_of_range.
        return chain.Finished(jobs.at(answered++).Kind, respond(texts), failed);
    }
    std::vector<std::string> shown() const
    {
        std::vector<std::string> list;
        for (const auto& j : jobs)
            list.push_back((j.Kind == akMovescu ? "MOVE " : "QUERY ") + j.Detail());
        return list;
    }

    kxtest::TempDir dir;
    std::map<std::string, std::string> dumps;
    std::vector<TChainJob> jobs;
    size_t answered = 0;
    int made = 0;
    TQueryChain chain;
};

TEST(QueryChain, AutomaticModeGoesDownEveryLevelOnceInOrderAndDeletesTheResponses)
{
    Chain c;
    // The second argument true is the automatic mode: each finished level asks for the next one by
    // itself.
    c.chain.Search({{"0010", "0020", "=", "P1"}, {"0008", "0060", "=", ""}}, true);
    EXPECT_EQ(c.chain.Keys().size(), 1u);
    ASSERT_EQ(c.shown(), std::vector<std::string>{"QUERY qpatient"});
    std::vector<std::string> patients = c.respond({patient("ROSSI^MARIO", "P1")});
    // The response is finished by hand here so that its file can be checked afterwards; answered
    // is then moved on, as answer() would do.
    c.chain.Finished(akFindscuPatient, patients, false);
    c.answered = 1;
    EXPECT_FALSE(fs::exists(patients[0])) << "the response file goes";
    ASSERT_EQ(c.shown().back(), "QUERY qstudy");
    EXPECT_EQ(c.jobs.back().PatientId, "P1");
    c.answer({study("1.1", "HEAD"), study("1.2", "CHEST")});
    ASSERT_EQ(c.shown().back(), "QUERY qseries");
    EXPECT_EQ(c.jobs.back().StudyUid, "1.1");
    c.answer({series("1.1.1")});
    EXPECT_EQ(c.jobs.back().StudyUid, "1.2") << "the next study's series, before any image";
    c.answer({series("1.2.1")});
    EXPECT_EQ(c.shown().back(), "QUERY qimages");
    EXPECT_EQ(c.jobs.back().SeriesUid, "1.1.1");
    c.answer({image("1.1.1.1")});
    EXPECT_EQ(c.jobs.back().SeriesUid, "1.2.1");
    EXPECT_EQ(c.jobs.back().StudyUid, "1.2");
    EXPECT_EQ(c.jobs.back().PatientId, "P1");
    c.answer({image("1.2.1.1"), image("1.2.1.2")});
    EXPECT_EQ(c.shown(), (std::vector<std::string>{"QUERY qpatient", "QUERY qstudy", "QUERY qseries", "QUERY qseries",
                             "QUERY qimages", "QUERY qimages"}));
    EXPECT_FALSE(c.chain.Busy());
    EXPECT_FALSE(c.chain.Failed());
    // Eight nodes: one patient, two studies, two series and three images.
    ASSERT_EQ(c.chain.Tree().Nodes().size(), 8u);
    for (const TQueryNode* n : c.chain.Tree().Nodes())
        EXPECT_TRUE(n->ticked) << n->caption;
    // Nothing is asked twice, also for the nodes that got nothing.
    c.chain.NextLevel();
    EXPECT_EQ(c.jobs.size(), 6u);
    // Every response file was deleted, so the folder must be empty.
    for (const auto& entry : fs::directory_iterator(c.dir.path()))
        ADD_FAILURE() << "left behind: " << entry.path();
}

TEST(QueryChain, APatientWithoutAnIdIsFoundByItsNameAndOneWithoutANameShowsBlank)
{
    Chain c;
    // Manual mode: only NextLevel asks for the level below, and only for the ticked nodes.
    c.chain.Search({}, false);
    c.answer({patient("ANONYMIZED", ""), patient("", "P2"), patient("", "")});
    const auto& patients = c.chain.Tree().Patients();
    ASSERT_EQ(patients.size(), 3u);
    EXPECT_EQ(patients[1]->caption, "T711: ");
    EXPECT_EQ(patients[1]->patient()->patientName, "");
    struct Case {
        size_t patient;
        bool asked;
        std::string id, name;
    };
    // Each case ticks one patient alone: the study query asks by ID when there is one and by name
    // otherwise, and a patient with neither gets no query.
    for (const auto& k : std::vector<Case>{{0, true, "", "ANONYMIZED"}, {1, true, "P2", ""}, {2, false, "", ""}}) {
        for (const auto& p : patients)
            p->ticked = false;
        patients[k.patient]->ticked = true;
        size_t before = c.jobs.size();
        c.chain.NextLevel();
        ASSERT_EQ(c.jobs.size(), before + (k.asked ? 1 : 0)) << k.patient;
        if (k.asked) {
            EXPECT_EQ(c.jobs.back().PatientId, k.id) << k.patient;
            EXPECT_EQ(c.jobs.back().PatientName, k.name) << k.patient;
            // The empty answer closes the job, so that the next case's job is the next one
            // answered.
            c.answer({});
        }
    }
}

// The tree of one patient: study 1 with series 1.1 (images a, b) and 1.2 (image c); study 2 with series 2.1
// (image d) and series 2.2 whose images were never asked for, so study 2 is never whole.
struct Retrieve : Chain {
    // Builds the tree through the chain itself, one ticked node and one NextLevel per query, then
    // forgets those jobs so that a test sees only the jobs it starts.
    Retrieve()
    {
        chain.Search({}, false);
        answer({patient("P", "P1")});
        tick(0);
        chain.NextLevel();
        answer({study("1"), study("2")});
        for (const char* uid : {"1", "2"}) {
            tick(node(uid));
            chain.NextLevel();
            answer(std::string(uid) == "1" ? std::vector<std::string>{series("1.1"), series("1.2")}
                                           : std::vector<std::string>{series("2.1"), series("2.2")});
        }
        for (const char* uid : {"1.1", "1.2", "2.1"}) {
            tick(node(uid));
            chain.NextLevel();
            answer(std::string(uid) == "1.1"   ? std::vector<std::string>{image("a"), image("b")}
                    : std::string(uid) == "1.2" ? std::vector<std::string>{image("c")}
                                                 : std::vector<std::string>{image("d")});
        }
        jobs.clear();
        answered = 0;
    }
    // The index, in tree order, of the node with that study, series or SOP UID; a missing UID
    // fails the test and gives 0.
    size_t node(const std::string& uid)
    {
        auto nodes = chain.Tree().Nodes();
        for (size_t i = 0; i < nodes.size(); ++i) {
            const TQueryNode* n = nodes[i];
            if ((n->study() && n->study()->studyInstanceUid == uid) || (n->series() && n->series()->seriesInstanceUid == uid)
                || (n->image() && n->image()->sopInstanceUid == uid))
                return i;
        }
        ADD_FAILURE() << "no node " << uid;
        return 0;
    }
    void tick(size_t i, bool on = true) { chain.Tree().Nodes()[i]->ticked = on; }
    // Only image ticks are reset; the ticks of the patient, studies and series set while building
    // stay on.
    void tickImages(const std::vector<const char*>& uids)
    {
        for (TQueryNode* n : chain.Tree().Nodes())
            if (n->image())
                n->ticked = false;
        for (const char* uid : uids)
            tick(node(uid));
    }
};

TEST(QueryChain, ARetrieveMovesWholeStudiesAndSeriesAtTheirLevelAndOtherImagesOneByOne)
{
    struct Case {
        std::vector<const char*> ticked;
        std::vector<std::string> moves;
    };
    // Ticking a, b and c covers study 1, all of whose series had their images asked for, so it is
    // one study move; study 2 is never whole, so 2.1 moves as a series. Series 1.2 holds only c,
    // so ticking c moves that series.
    for (const auto& k : std::vector<Case>{
             {{"a", "b", "c", "d"}, {"MOVE 1", "MOVE 2.1"}},
             {{"a", "b", "d"}, {"MOVE 1.1", "MOVE 2.1"}},
             {{"a", "c"}, {"MOVE a", "MOVE 1.2"}},
             {{"b"}, {"MOVE b"}},
             {{}, {}}}) {
        Retrieve r;
        r.tickImages(k.ticked);
        std::vector<std::string> moves;
        for (const TChainJob& m : TQueryChain::RetrieveMoves(r.chain.Tree()))
            moves.push_back("MOVE " + m.Detail());
        EXPECT_EQ(moves, k.moves) << moves.size();
    }
    // A move takes the identifiers of its level: a study move has no series UID, a series move no SOP UID.
    Retrieve r;
    r.tickImages({"a", "b", "c", "d"});
    // Retrieve starts only the first move; each MoveFinished(false) starts the next one and
    // returns false while moves remain, and true after the last.
    ASSERT_TRUE(r.chain.Retrieve());
    ASSERT_EQ(r.jobs.size(), 1u);
    EXPECT_EQ(r.jobs[0].PatientId, "P1");
    EXPECT_EQ(r.jobs[0].StudyUid, "1");
    EXPECT_EQ(r.jobs[0].SeriesUid, "");
    EXPECT_TRUE(r.chain.Busy());
    EXPECT_FALSE(r.chain.MoveFinished(false));
    EXPECT_EQ(r.jobs[1].SopUid, "");
    EXPECT_EQ(r.jobs[1].SeriesUid, "2.1");
    EXPECT_TRUE(r.chain.MoveFinished(false));
    EXPECT_FALSE(r.chain.Busy());
    EXPECT_FALSE(r.chain.Failed());
}

TEST(QueryChain, AFailedMoveEndsTheRetrieveAndAFailedStartCounts)
{
    Retrieve r;
    r.tickImages({"a", "c"});
    ASSERT_TRUE(r.chain.Retrieve());
    // A failed move ends the retrieve at once: MoveFinished returns true and the second move is
    // never started.
    EXPECT_TRUE(r.chain.MoveFinished(true));
    EXPECT_EQ(r.jobs.size(), 1u) << "nothing after the failed move";
    EXPECT_TRUE(r.chain.Failed());
    EXPECT_FALSE(r.chain.Busy());

    Chain refused(true);
    // The start callback refuses here: the job is still recorded, and the chain is left not busy
    // and failed.
    refused.chain.Search({}, true);
    EXPECT_EQ(refused.jobs.size(), 1u);
    EXPECT_FALSE(refused.chain.Busy());
    EXPECT_TRUE(refused.chain.Failed());
}

TEST(QueryChain, AQueryThatFailedOrAnsweredNothingAddsNoNodeAndAutomaticModeStops)
{
    Chain c;
    c.chain.Search({{"0010", "0010", "~", "X"}}, true);
    // A failed query with no responses returns no nodes and asks for no next level.
    EXPECT_TRUE(c.answer({}, true).empty());
    EXPECT_EQ(c.jobs.size(), 1u);
    EXPECT_TRUE(c.chain.Failed());
    // A search asked only by study UID starts no patient query.
    Chain d;
    d.chain.Search({{"0020", "000D", "=", "1.2"}}, true);
    // As with PatientQueryWanted, a study UID alone starts no job.
    EXPECT_TRUE(d.jobs.empty());
}

TEST(QueryChain, TheDumpsOfManyResponsesComeFromDcmdumpInFileOrder)
{
    kxtest::TempDir dir;
    std::vector<std::string> files;
    for (const char* f : {"net/alpha1.dcm", "net/gamma1.dcm", "net/beta.dcm"}) {
        files.push_back(dir.file(fs::path(f).filename().string()));
        fs::copy_file(kxtest::fixture(f), files.back());
    }
    kxtest::writeFile(dir.file("broken.dcm"), "not DICOM");
    files.insert(files.begin() + 1, dir.file("broken.dcm"));
    // dcmdump itself runs here, on fixture files in the order given, with a file that is not DICOM
    // in second place.
    std::vector<std::string> dumps = DumpResponseFiles(files);
    ASSERT_EQ(dumps.size(), 4u);
    EXPECT_EQ(AttributeValue(ParseDumpText(dumps[0]), "0010", "0010"), "ALPHA ONE");
    // The file dcmdump cannot read gives an empty text in its place, so each text still lines up
    // with its file.
    EXPECT_EQ(dumps[1], "");
    EXPECT_EQ(AttributeValue(ParseDumpText(dumps[2]), "0010", "0010"), "GAMMA J\u00d6RG") << "Latin-1 read as such";
    EXPECT_EQ(AttributeValue(ParseDumpText(dumps[3]), "0010", "0010"), "BETA TWO");
    EXPECT_EQ(kxtest::namesIn(dir.path()), (std::vector<std::string>{"alpha1.dcm", "beta.dcm", "broken.dcm", "gamma1.dcm"}))
        << "the dumps leave no text files";
}

} // namespace
