// The command-line driver refuses arguments outside what its commands allow,
// naming the argument, before any file is written.
#include "core/effects/userfilter.h"
#include "tooltest.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace {

using namespace sxtest;

class DriverTest : public ToolTest {
protected:
    DriverTest() : ToolTest("sx_driver_") {}
};

} // namespace

TEST_F(DriverTest, RefusesArgumentsOutOfRangeAndWritesNothing) {
    const std::string io = In() + " " + Out() + " ";
    struct Case {
        std::string args, named;
    };
    const Case cases[] = {
        {"VMF " + io + "1 8 1", "NORM 8 is outside 0..7"},
        {"VMF " + io + "1 -1 1", "NORM -1"},
        {"VMF3x3 " + io + "1 9", "NORM 9"},
        {"TVMF " + io + "1 12 1 50", "NORM 12"},
        {"CWVMFRect " + io + "0 0 3 3 1 8 1 2", "NORM 8"},
        {"WVMF " + io + "1 8 1 2", "NORM 8"},
        {"FMVMF " + io + "1 1 2 8", "NORM 8"},
        {"CWFMVMFRect " + io + "0 0 3 3 1 2 1 -2", "NORM -2"},
        {"VMF " + io + "1 1 256", "MASKSIZE 256 is outside 0..255"},
        {"AMF " + io + "1 -1", "MASKSIZE -1"},
        {"VDF " + io + "1 1 256", "FILTERTYPE 256"},
        {"VMF " + io + "--threads 0 1 1 1", "--threads 0 is outside 1..1024"},
        {"VMF " + io + "--threads -3 1 1 1", "--threads -3"},
        {"VMF " + io + "1 L2 1", "NORM: 'L2'"},
        {"VMFRect " + io + "10 0 20 3 1 1 1", "X1 Y1 X2 Y2 10 0 20 3 lies outside the 6 x 4 image"},
        {"AMFRect " + io + "3 0 1 3 1 1", "X1 Y1 X2 Y2 3 0 1 3 is inverted"},
        {"AMFRect " + io + "-5 -5 -1 -1 1 1", "lies outside"},
        {"--noise uniform " + io + "0x10 0.1", "SEED '0x10'"},
        {"--noise uniform " + io + "1.9 0.1", "SEED '1.9'"},
        {"--noise uniform " + io + "12abc 0.1", "SEED '12abc'"},
        {"--noise uniform " + io + "4294967296 0.1", "SEED '4294967296' is not a whole number in 0..4294967295"},
        {"--noise uniform " + io + "-1 0.1", "SEED '-1'"},
        {"--noise uniform " + io + "1 --channel 6 0.1", "--channel 6 is outside 0..5"},
        // The generators would leave the image unchanged.
        {"--noise gaussian " + io + "1 --channel 5 30", "gaussian noise does not take --channel 5; the models that "
                                                        "take it: uniform"},
        {"--noise impulsive " + io + "1 --channel 5 0.1 0.1", "impulsive noise does not take --channel 5"},
        {"--noise impulsive " + io + "1 5 -1", "impulsive noise: PSALT must be in 0..1, not 5"},
        {"--noise gaussian " + io + "1 -3", "gaussian noise: SIGMA must be 0 or more, not -3"},
    };
    // The edges of the ranges run.
    const std::string edges[] = {"VMF " + io + "1 7 1", "VMF " + io + "--threads 1 1 0 0", "VDF " + io + "1 1 255",
                                 "VMFRect " + io + "-2 -2 0 0 1 1 1", "--noise uniform " + io + "4294967295 0.1",
                                 "--noise uniform " + io + "1 --channel 5 0.1", "--noise impulsive " + io + "1 1 1",
                                 "Rotate " + io + "1 0 30 -1", "Flip " + io + "1", "ImageResize " + io + "9 2 1 0"};
    // All in one process (each call as if alone), each to a file of its own.
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> outs;
    const auto add = [&](const std::string& args) {
        outs.push_back((dir_ / ("out" + std::to_string(outs.size()) + ".bmp")).string());
        std::vector<std::string> words;
        std::istringstream split(args);
        for (std::string w; split >> w;) words.push_back(w == Out() ? outs.back() : w);
        calls.push_back(words);
    };
    for (const Case& c : cases) add(c.args);
    for (const std::string& args : edges) add(args);
    const std::vector<ToolRun> runs = Batch(calls);
    ASSERT_EQ(runs.size(), calls.size());
    size_t i = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(runs[i].status, 1) << c.args;
        EXPECT_NE(runs[i].err.find(c.named), std::string::npos) << c.args << "\n" << runs[i].err;
        EXPECT_FALSE(fs::exists(outs[i++])) << c.args;
    }
    for (const std::string& args : edges) {
        EXPECT_EQ(runs[i].status, 0) << args << "\n" << runs[i].err;
        EXPECT_TRUE(fs::exists(outs[i++])) << args;
    }
}


// Parameters by name, by position or left to their defaults give the same
// image; named options are checked as the positions are.
TEST_F(DriverTest, NamedParametersMatchThePositionalOrder) {
    const std::string io = In() + " " + Out() + " ";
    const struct {
        std::string positional, named;
    } same[] = {
        {"VMF " + io + "2 1 1", "VMF " + io + "--passes 2 --norm 1 --masksize 1"},
        {"VMF " + io + "2 1 1", "VMF " + io + "--masksize 1 2"},
        {"CLMMF " + io + "0 2 0.5 3 4 1", "CLMMF " + io + "--beta 3 --alpha 0.5 --alphamult 0 --passes 2 --norm 4"},
        {"FMVMFRect " + io + "1 0 4 3 1 2 1 1", "FMVMFRect " + io + "1 0 4 3 --beta 2"},
        {"VMF_ND " + io + "1 3 50", "VMF_ND " + io},
    };
    for (const auto& c : same) {
        ASSERT_EQ(Tool(c.positional).status, 0) << c.positional;
        const std::string want = Slurp(Out());
        fs::remove(Out());
        ASSERT_EQ(Tool(c.named).status, 0) << c.named;
        EXPECT_EQ(Slurp(Out()), want) << c.named;
        fs::remove(Out());
    }
    const struct {
        std::string args, named;
        int status;
    } refused[] = {
        {"VMF " + io + "--radius 2", "no option --radius", 2},
        {"VMF " + io + "--passes 1 --passes 2", "--passes given twice", 2},
        {"VMF " + io + "1 1 1 1", "too many arguments", 2},
        {"VMF " + io + "--norm", "--norm needs a value", 2},
        {"AMFRect " + io + "0 0 3", "Y2 is required", 2},
        {"VMF " + io + "--norm 9", "NORM 9 is outside 0..7", 1},
        {"VMF_ND " + io + "--thr 769", "THR 769 is outside 0..768", 1},
        {"TVMF " + io + "--beta x", "BETA: 'x'", 1},
    };
    for (const auto& c : refused) {
        const ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_FALSE(fs::exists(Out())) << c.args;
    }
}

// A run in which no filter body stored a pass ends with status 3 and a line
// on standard error, so that a script can tell it from a run, and writes no
// output: none is made, an older one stays as it was. Passes asked for as 0
// are a run.
TEST_F(DriverTest, NoPassRanIsStatusThreeAndWritesNothing) {
    const std::string io = In() + " " + Out() + " ";
    const struct {
        std::string args;
        int status;
        const char* said; // on standard error
    } cases[] = {
        {"FuzzyTest1 " + io + "--passes 2 --steps 9", 3, "FuzzyTest1: no pass of the filter ran"},
        {"AnisoDPA1st " + io + "--steps 9", 3, "AnisoDPA1st: no pass of the filter ran"},
        {"FuzzyTest1 " + io + "--passes 2 --steps 1", 3, "not implemented yet"},
        {"JumpingParticle " + io + "--passes 2 --beta 1e300", 3, "Process stopped"},
        {"FuzzyTest1_3Steps " + io + "--beta 1e200", 3, "Process stopped"},
        {"FuzzyTest1 " + io + "--passes 2 --steps 2", 0, ""},
        {"FuzzyTest1 " + io + "--passes 0 --steps 2", 0, ""},
    };
    const std::string older = "an older file";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove(Out());
        ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(Out()), c.status == 0);
        if (c.status != 3) continue;
        EXPECT_NE(r.err.find("no pass of the filter ran"), std::string::npos) << r.err;
        std::ofstream(Out(), std::ios::binary) << older;
        r = Tool(c.args);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(Slurp(Out()), older);
    }
    fs::remove(Out());
}

// A stop of the filter's own in a later pass (DPALast3Steps with alpha 1e12
// ends pass 2 with "Process stopped") is a run of the passes before it: status
// 0, their rows and files, and the output of a run that asked for them alone.
TEST_F(DriverTest, AStopAfterAPassKeepsThePassesBefore) {
    const auto rows = [](const std::string& out) {
        std::vector<std::string> found;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (line.find(';') != std::string::npos) found.push_back(line);
        return found;
    };
    const auto passFiles = [this] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("run_", 0) == 0) found.push_back(e.path().filename().string());
        return found;
    };
    const std::string tail = " 1e12 1 1 1 --stat " + In() + " --to-file " + (dir_ / "run.bmp").string();
    const ToolRun one = Tool("DPALast3Steps " + In() + " " + Out() + " 1" + tail);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string want = Slurp(Out());
    ASSERT_NE(want, Slurp(In()));
    ASSERT_EQ(rows(one.out).size(), 1u) << one.out;
    fs::remove(Out());
    for (const std::string& f : passFiles()) fs::remove(dir_ / f);

    const ToolRun two = Tool("DPALast3Steps " + In() + " " + Out() + " 2" + tail);
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_NE(two.err.find("Process stopped"), std::string::npos) << two.err;
    EXPECT_EQ(Slurp(Out()), want);
    EXPECT_EQ(rows(two.out), rows(one.out)) << two.out;
    const std::vector<std::string> files = passFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find("_Iter=1."), std::string::npos) << files[0];
}

// Every pass saved under the name with the member's parts, a row of measures
// per pass on stdout; an unreadable reference ends the run before any file.
TEST_F(DriverTest, PassFilesAndStatisticsRows) {
    const std::string rows = (dir_ / "rows.txt").string();
    const std::string run = (dir_ / "run.bmp").string();
    const std::string cmd = std::string(SELTRIX_FILTER_BIN) + " JumpingParticle " + In() + " " + Out() +
                            " 2 1 1 2 1 1 --stat " + In() + " --to-file " + run + " >" + rows;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(rows);
    std::string first, second;
    std::getline(f, first);
    std::getline(f, second);
    EXPECT_EQ(first.rfind("2; 1; 1;", 0), 0u) << first;
    EXPECT_EQ(second.rfind("2; 1; 2;", 0), 0u) << second;
    for (int pass : {1, 2})
        EXPECT_TRUE(fs::exists(dir_ / ("run_Beta=2_AlfaMult=1_A=1_Iter=" + std::to_string(pass) + ".bmp"))) << pass;
    fs::remove(Out());
    const ToolRun r = Tool("JumpingParticle " + In() + " " + Out() + " --stat " + (dir_ / "none.bmp").string() +
                             " --to-file " + (dir_ / "x.bmp").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("none.bmp"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Out()));
    EXPECT_FALSE(fs::exists(dir_ / "x_Beta=2_AlfaMult=1_A=1_Iter=1.bmp"));
}

// The path dispatchers run every step count (1 is the one-step filter, whose
// names carry "_A=1", except in the anisotropic one) with a row per pass and
// every pass saved.
TEST_F(DriverTest, PathDispatchersRunEveryStepCount) {
    struct Case {
        std::string member, values, prefix, parts, oneParts;
    };
    const std::string plain = "_Beta=2_AlfaMult=0.5_Iter=2.bmp", one = "_Beta=2_AlfaMult=0.5_A=1_Iter=2.bmp";
    const Case cases[] = {
        {"DPALast", "0.5 2 1 1", "2; 0.5; 2;", plain, one},
        {"DPA1st", "0.5 2 1 1", "2; 0.5; 2;", plain, one},
        {"DPA1stFast", "0.5 2 1 1", "2; 0.5; 2;", plain, one},
        {"AnisoDPA1st", "0.5 2 0.75 1 1", "2; 0.75; 0.5; 2;", "_Beta=2_Lambda=0.75_AlfaMult=0.5_Iter=2.bmp",
         "_Beta=2_Lambda=0.75_AlfaMult=0.5_Iter=2.bmp"},
    };
    for (const Case& c : cases)
        for (int steps = 1; steps <= 4; ++steps) {
            const std::string what = c.member + " " + std::to_string(steps);
            const std::string run = (dir_ / (c.member + std::to_string(steps) + ".bmp")).string();
            const ToolRun r = Tool(c.member + " " + In() + " " + Out() + " 2 " + std::to_string(steps) + " " +
                                   c.values + " --stat " + In() + " --to-file " + run);
            ASSERT_EQ(r.status, 0) << what << "\n" << r.err;
            EXPECT_NE(r.out.find(c.prefix), std::string::npos) << what << "\n" << r.out;
            EXPECT_TRUE(fs::exists(dir_ / (c.member + std::to_string(steps) + (steps == 1 ? c.oneParts : c.parts))))
                << what;
            EXPECT_TRUE(fs::exists(Out())) << what;
            fs::remove(Out());
        }
}

// The path variants (window, adaptive, walks, escaping paths) with all their
// parameters: members with statistics write their row a pass; the others
// (the one-step runs of the dispatchers too) have each pass measured, the
// row labelled by the pass number.
TEST_F(DriverTest, PathVariantsTakeEveryParameter) {
    struct Case {
        std::string args, row, parts;
    };
    const Case cases[] = {
        {"FDPA 2 1 0.5 2 1 1 3", "", "_Beta=2_AlfaMult=0.5_A=1_Iter=2.bmp"},
        {"FDPA 2 2 0.5 2 1 1 1", "2; 0.5; 2;", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"FDPA 2 3 0.5 2 1 0 1", "2; 0.5; 2;", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"FDPA 2 4 0.5 2 1 2 2", "2; 0.5; 2;", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"FDPA4Steps 2 0.5 2 0 1 3", "2; 0.5; 2;", "_Beta=2_AlfaAdd=0.5_Iter=2.bmp"},
        {"FDPAAdaptive 2 3 0.5 1 1", "0.5; 2;", "_Gamma=0.5_Iter=2.bmp"},
        {"FDPAAdaptive2Steps 2 1.5 0 2", "1.5; 2;", "_Gamma=1.5_Iter=2.bmp"},
        {"FDPA2StepsTest 2 0.5 2 1 1", "2; 0.5; 2;", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"FDPA_ND 1 20 0.5 2 2 1 0", "2; 0.5; 2;", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"NormalWalk2Steps 2 0.5 2 1 1", "", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"NormalWalk3Steps 2 0.5 2 1 0", "", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"NonReturningWalk 2 0.5 2 1 2", "", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"NonReversingWalk 2 0.5 2 1 3", "", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"DPARunAway 2 0.5 2 0 1", "", "_Beta=2_AlfaAdd=0.5_Iter=2.bmp"},
        {"TrianglePath 2 0.5 2 1 1", "", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"EscapingPath2Steps 2 0.5 2 1 1", "", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"EscapingPath3Steps 2 0.5 2 1 7", "", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"NormalWalk 2 1 0.5 2 1 1", "", "_Beta=2_AlfaMult=0.5_A=1_Iter=2.bmp"},
        {"NormalWalk 2 2 0.5 2 1 1", "", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"NormalWalk 2 3 0.5 2 1 1", "", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"EscapingPath 2 1 0.5 2 1 1", "", "_Beta=2_AlfaMult=0.5_A=1_Iter=2.bmp"},
        {"EscapingPath 2 2 0.5 2 1 1", "", "_Beta=2_AlfaMult=0.5_Iter=2.bmp"},
        {"EscapingPath 2 3 0.5 2 0 1", "", "_Beta=2_AlfaAdd=0.5_Iter=2.bmp"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string member = c.args.substr(0, c.args.find(' '));
        const std::string run = (dir_ / ("w" + std::to_string(++n) + ".bmp")).string();
        const ToolRun r = Tool(member + " " + In() + " " + Out() + c.args.substr(member.size()) + " --stat " + In() +
                               " --to-file " + run);
        ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
        if (c.row.empty()) EXPECT_TRUE(std::regex_search(r.out, std::regex("^1;[0-9.]+;[^\n]*\n2;[0-9.]+;")))
            << c.args << "\n" << r.out;
        else EXPECT_NE(r.out.find("\n" + c.row), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_TRUE(fs::exists(dir_ / ("w" + std::to_string(n) + c.parts))) << c.args;
        EXPECT_TRUE(fs::exists(Out())) << c.args;
        fs::remove(Out());
    }
}

// The run is timed as the workbench shows it; --verbose times the file read
// and write apart.
TEST_F(DriverTest, VerboseTimesReadAndWriteApart) {
    const ToolRun plain = Tool("VMF3x3 " + In() + " " + Out() + " 1 0");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.rfind("VMF3x3: ", 0), 0u) << plain.out;
    EXPECT_EQ(plain.out.find("read "), std::string::npos) << plain.out;
    const ToolRun verbose = Tool("VMF3x3 " + In() + " " + Out() + " --verbose 1 0");
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    const size_t read = verbose.out.find("read " + In() + ": "), run = verbose.out.find("\nVMF3x3: "),
                 write = verbose.out.find("\nwrite " + Out() + ": ");
    EXPECT_NE(read, std::string::npos) << verbose.out;
    EXPECT_TRUE(read < run && run < write && write != std::string::npos) << verbose.out;
}

// The colour operations write their result; the measures print theirs.
TEST_F(DriverTest, ColourOperationsAndMeasures) {
    const std::string bits = (dir_ / "out.pbm").string();
    ASSERT_EQ(Tool("ConvertToBWThreshold " + In() + " " + bits + " 128").status, 0);
    std::ifstream pbm(bits, std::ios::binary);
    std::string magic(2, '\0');
    pbm.read(magic.data(), 2);
    EXPECT_EQ(magic, "P4");
    // The fixture's rows hold x * 11 + y * 40: 24 distinct pixels, wrapped or not.
    const ToolRun count = Tool("--count-colors " + In());
    EXPECT_EQ(count.status, 0) << count.err;
    EXPECT_EQ(count.out, "24\n");
    const ToolRun histogram = Tool("--histogram " + In());
    EXPECT_EQ(histogram.status, 0) << histogram.err;
    EXPECT_EQ(histogram.out.substr(0, histogram.out.find('\n')), "Level;Red;Green;Blue;Gray");
    EXPECT_EQ(std::count(histogram.out.begin(), histogram.out.end(), '\n'), 257);
    // Merge needs its second image.
    const ToolRun r = Tool("Merge " + In() + " " + Out() + " " + (dir_ / "missing.bmp").string() + " 50");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.bmp"), std::string::npos) << r.err;
}

// The real-valued path and sharpening members run from their rows, the
// merging bodies with either merge.
TEST_F(DriverTest, RealPathAndSharpeningMembersRun) {
    for (const std::string args :
         {"JumpingParticleRealData", "DPALastRealData2Steps", "DPALastRealData3Steps", "DPALastRealData --steps 1",
          "DPALastRealData --steps 3", "SHARK2 --steps 3", "SHARKVMF", "SHARK2_2Steps", "SHARK2_3Steps",
          "SHARKVMF_2Steps --usemean 1", "SHARKVMF_3Steps --usemean 1", "SHARKVMF_3Steps", "SHARK1 --norm 4"}) {
        const std::string cmd = args.substr(0, args.find(' '));
        const ToolRun r = Tool(cmd + " " + In() + " " + Out() + args.substr(cmd.size()));
        EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
        EXPECT_TRUE(fs::exists(Out())) << args;
        fs::remove(Out());
    }
}

// Edges as the workbench's Edges command draws them; the transform's two images.
TEST_F(DriverTest, EdgeDetectAndTransform) {
    const std::string bits = (dir_ / "edges.pbm").string();
    const ToolRun edges = Tool("EdgeDetect " + In() + " " + bits + " 7 0 0.99 0.9 1");
    ASSERT_EQ(edges.status, 0) << edges.err;
    EXPECT_EQ(Slurp(bits).substr(0, 2), "P4");
    const std::string spectrum = (dir_ / "spectrum.bmp").string(), inverse = (dir_ / "inverse.bmp").string();
    const ToolRun fft = Tool("--fft 1 " + In() + " " + spectrum + " " + inverse);
    ASSERT_EQ(fft.status, 0) << fft.err;
    sx::TPxBitmap s, i;
    sx::TImagingIO io;
    io.AttachPxBitmap(&s);
    io.LoadFromFile(spectrum);
    io.AttachPxBitmap(&i);
    io.LoadFromFile(inverse);
    EXPECT_EQ(s.GetWidth(), 8);
    EXPECT_EQ(s.GetHeight(), 8);
    EXPECT_EQ(i.GetWidth(), 6);
    EXPECT_EQ(i.GetHeight(), 4);
    EXPECT_EQ(Tool("--fft 3 " + In() + " " + spectrum + " " + inverse).status, 2);
}

// The effect kernels run on the whole image; a filter file that cannot be
// read is named in the error.
TEST_F(DriverTest, EffectKernels) {
    const std::string flt = (dir_ / "sharpen.flt").string();
    sx::SaveUserFilter(flt, {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1});
    for (const std::string& args : {"UserFilter " + In() + " " + Out() + " " + flt,
                                   "BumpMap " + In() + " " + Out() + " 3 2 4 4 50 16777215",
                                   "Lens " + In() + " " + Out() + " 3 2 6 4 2.5", "Wave " + In() + " " + Out() + " 2 3 90 1",
                                   "Morph " + In() + " " + Out() + " 1 2"}) {
        const ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
    }
    const ToolRun missing = Tool("UserFilter " + In() + " " + Out() + " " + (dir_ / "none.flt").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.flt"), std::string::npos) << missing.err;
}

// The timing tests give the image of VMF3x3 with L1 and the same passes.
TEST_F(DriverTest, VmfTimingCommandsEqualVmf3x3) {
    const std::string want = (dir_ / "c.ppm").string();
    ASSERT_EQ(Tool("VMF3x3 " + In() + " " + want + " 3 0").status, 0);
    for (const char* command : {"VmfTimingPacked", "VmfTimingBytes"}) {
        const std::string got = (dir_ / (std::string(command) + ".ppm")).string();
        const ToolRun r = Tool(std::string(command) + " " + In() + " " + got + " 3");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Slurp(got), Slurp(want)) << command;
    }
    EXPECT_EQ(Tool("VmfTimingBytes " + In() + " " + Out()).status, 2); // PASSES missing
}

// A batch gives each call what the call gives run alone: status, messages
// and bytes. A failing call neither stops the calls after it nor changes
// them, and what a call sets (--threads) ends with it.
TEST_F(DriverTest, BatchCallsGiveWhatSeparateRunsGive) {
    const auto out = [&](int i) { return (dir_ / ("out" + std::to_string(i) + ".bmp")).string(); };
    const std::string spaced = (dir_ / "out copy.bmp").string();
    const std::vector<std::vector<std::string>> calls = {
        {"VMF", In(), out(1), "--threads", "3", "2", "1", "1"},
        {"VMF", In(), out(2), "1", "8", "1"},
        {"Nope", In()},
        {"CLMMF", In(), out(3), "--beta", "3", "--verbose"},
        {"--noise", "uniform", In(), out(4), "4294967296", "0.1"},
        {"VMFRect", In(), out(5), "10", "0", "20", "3", "1", "1", "1"},
        {"--noise", "uniform", In(), out(6), "7", "0.3"},
        {"--measure", In(), out(1)},
        {"--convert", out(6), spaced},
        {"VMF", In(), out(7), "2", "1", "1"},
        // A message naming a file whose name is no UTF-8 comes back whole.
        {"VMF", (dir_ / "caf\xe9.bmp").string(), out(9)},
    };
    const std::vector<std::string> files = {out(1), out(2), out(3), out(4), out(5), out(6), out(7), spaced};
    // Times vary from run to run.
    const auto untimed = [](const std::string& s) { return std::regex_replace(s, std::regex("[0-9.]+ ms"), "# ms"); };
    const auto taken = [&] {
        std::vector<std::string> bytes;
        for (const std::string& f : files) {
            bytes.push_back(fs::exists(f) ? "file:" + Slurp(f) : "none");
            fs::remove(f);
        }
        return bytes;
    };
    std::vector<ToolRun> alone;
    for (const auto& call : calls) {
        std::string line;
        for (const std::string& a : call) line += " '" + a + "'";
        alone.push_back(Tool(line));
    }
    const std::vector<std::string> aloneFiles = taken();
    const std::vector<ToolRun> batch = Batch(calls);
    ASSERT_EQ(batch.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i][0] + " (call " + std::to_string(i + 1) + ")");
        EXPECT_EQ(batch[i].status, alone[i].status);
        EXPECT_EQ(untimed(batch[i].out), untimed(alone[i].out));
        EXPECT_EQ(batch[i].err, alone[i].err);
    }
    EXPECT_EQ(taken(), aloneFiles);
    // The table holds failures of each kind and runs after them.
    std::vector<int> statuses;
    for (const ToolRun& r : alone) statuses.push_back(r.status);
    EXPECT_EQ(statuses, (std::vector<int>{0, 1, 2, 0, 1, 1, 0, 0, 0, 0, 1}));
    EXPECT_NE(alone.back().err.find("caf\xe9.bmp"), std::string::npos) << alone.back().err;

    // Standard input serves as the file; comments, empty lines and a batch
    // inside a batch are no calls of their own, the last refused.
    std::ofstream(dir_ / "stdin.batch") << "# a comment\n\n--batch\tother.batch\r\nVMF\t" << In() << "\t" << out(8) << "\n";
    const ToolRun piped = Tool("--batch - < " + (dir_ / "stdin.batch").string());
    EXPECT_EQ(piped.status, 0);
    EXPECT_NE(piped.out.find(R"({"line": 3, "status": 2, "stdout": "", "stderr": "seltrix-filter: --batch cannot run inside a batch\n"})"),
              std::string::npos) << piped.out;
    EXPECT_NE(piped.out.find(R"({"line": 4, "status": 0, "stdout": "VMF: )"), std::string::npos) << piped.out;
    EXPECT_TRUE(fs::exists(out(8)));
    EXPECT_EQ(Tool("--batch " + (dir_ / "none.batch").string()).status, 2);
}

// Lines a batch cannot run as given fail alone, and the batch goes on: an
// argument holding a NUL (it would name another file) and a line past the
// limit, which is refused without being held whole. --help runs as alone.
TEST_F(DriverTest, BatchRefusesLinesItCannotRunAsGiven) {
    constexpr size_t kLimit = size_t{1} << 20;
    const std::string important = File("important.bmp");
    // "--help" takes no arguments and prints its list whatever follows.
    const auto helpLine = [](size_t bytes) { return "--help\t" + std::string(bytes - 7, 'x'); };
    const struct {
        std::string line;
        int status;
        std::string err; // a part of the call's standard error
    } cases[] = {
        {"VMF3x3\t" + In() + "\t" + important + std::string(1, '\0') + ".tmp.bmp", 2,
         "seltrix-filter: embedded null byte in argument 3\n"},
        {std::string("VMF3x3\t") + '\0' + "\t" + Out(), 2, "embedded null byte in argument 2"},
        {helpLine(kLimit + 1), 2, "is longer than 1048576 bytes; it did not run"},
        {helpLine(kLimit + 1) + std::string(3 * kLimit, 'y'), 2, "is longer than 1048576 bytes"},
        {helpLine(kLimit), 0, ""},
        {"--help", 0, ""},
        {"-h", 0, ""},
        {"VMF3x3\t" + In() + "\t" + Out(), 0, ""},
    };
    std::string text;
    for (const auto& c : cases) text += c.line + "\n";
    // A comment past the limit is still no call; the last line needs no newline.
    text += "#" + std::string(kLimit + 5, 'z') + "\n--version";
    std::ofstream(File("odd.batch"), std::ios::binary) << text;
    const ToolRun all = Tool("--batch " + File("odd.batch"));
    ASSERT_EQ(all.status, 0) << all.err;
    std::istringstream lines(all.out);
    std::string line;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        ASSERT_TRUE(std::getline(lines, line)) << all.out.substr(0, 2000);
        EXPECT_EQ(line.rfind("{\"line\": " + std::to_string(i + 1) + ", \"status\": " +
                             std::to_string(cases[i].status) + ", ", 0), 0u) << line.substr(0, 300);
        std::string shown;
        for (char ch : cases[i].err) shown += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        EXPECT_NE(line.find(shown.empty() ? "\"stderr\": \"\"}" : shown), std::string::npos) << line.substr(0, 300);
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind("{\"line\": " + std::to_string(std::size(cases) + 2) + ", \"status\": 0, \"stdout\": \"seltrix-filter ", 0), 0u) << line;
    EXPECT_FALSE(std::getline(lines, line)) << line;
    EXPECT_FALSE(fs::exists(important));
    EXPECT_TRUE(fs::exists(Out()));
    const ToolRun help = Tool("--help");
    for (const ToolRun& r : Batch({{"--help"}, {"-h"}, {"--help", "x"}})) {
        EXPECT_EQ(r.status, help.status);
        EXPECT_EQ(r.out, help.out);
    }
}

// A batch file that cannot be read, at the open or after it (a folder
// opens, and fails at its first read), ends the batch with status 2 and a
// line naming the file and the reason.
TEST_F(DriverTest, BatchFileThatCannotBeReadIsNamed) {
    const struct {
        std::string file, reason;
    } cases[] = {
        {dir_.string(), "Is a directory"},
        {File("none.batch"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        const ToolRun r = Tool("--batch " + c.file);
        EXPECT_EQ(r.status, 2) << c.file;
        EXPECT_EQ(r.err, "seltrix-filter: cannot read " + c.file + ": " + c.reason + "\n");
        EXPECT_EQ(r.out, "");
    }
}

// A result that cannot be written to standard output (a full disk) is a
// failure of every command that prints one, named on standard error.
TEST_F(DriverTest, ResultsLostOnAFullStandardOutputFail) {
    std::ofstream(File("one.batch")) << "--measure\t" << In() << "\t" << In() << "\n";
    const std::string io = In() + " " + Out();
    const struct {
        std::string command;
        bool chart;
    } cases[] = {
        {"--batch " + File("one.batch"), false},
        {"--measure " + In() + " " + In(), false},
        {"--count-colors " + In(), false},
        {"--histogram " + In(), false},
        {"VMF3x3 " + io, false},
        {"VMF " + io + " --stat " + In(), false},
        {"--help", false},
        {"--version", false},
        {"--help", true},
        {"--version", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string err = File("full_err.txt");
        const std::string bin = c.chart ? SELTRIX_CHART_BIN : SELTRIX_FILTER_BIN;
        const int raw = std::system((bin + " " + c.command + " >/dev/full 2>" + err).c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_NE(WEXITSTATUS(raw), 0);
        EXPECT_NE(Slurp(err).find(": cannot write the output to standard output: No space left on device\n"),
                  std::string::npos) << Slurp(err);
    }
}
