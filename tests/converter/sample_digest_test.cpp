// The sample terrain through every kind of conversion gives the bytes that the
// converter gave when it still read a byte per call and formatted each field
// with printf: the digests of standard output and of the file were made by that
// build. They keep the block reader and the hand-written fields exact.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/converter/gridconv_run.h"

namespace {

TEST(SampleConversions, SameBytesAsTheFirstConverter) {
    const std::string in = LocalName("jacksboro.pmb");
    std::filesystem::copy_file(std::string(TEST_SOURCE_DIR) + "/data/jacksboro.pmb", LocalPath(in),
                               std::filesystem::copy_options::overwrite_existing);
    struct Case {
        std::string switches, file, out;
    } cases[] = {
        {"", "7c035dbc4200c7c39ef33d00db680ec3e80b685e36ee92461f9975283a3a79cc",
         "43b17a172c3cbc10bba592670fd183ec7c6e125cb08d95d2aa2cc2da3fe9a0b9"},
        {"/X41 /Y12", "55a789ac6b37fc6ba82d42abe754cd5840fffda53be07cf37d1a18013d34d007",
         "43b17a172c3cbc10bba592670fd183ec7c6e125cb08d95d2aa2cc2da3fe9a0b9"},
        {"/Z0", "0e338d8e4a88665b821dff953243ca2eaeaeeb8b6fdc25d8a76315d174fdb8d5",
         "8f0ef11a3681a058d755094d5efe89c32fee97a45437312c36716a5975d23019"},
        {"/Z400 /X-7 /Y3", "cdef8751f70a4e1ce0604f8203ddc027efc73657036cfaa726c18cb7b08eb893",
         "e5044528c23982ffe1ef3469993b18e8c8d3608b37fa1cd5e6da6a63becf01f7"},
        {"/Z777 /Y-50", "61b52f4006e7582cdb9ab54d75bbad88d11f8982df5370cc3257f87e0612733d",
         "8c95d4a16f49a8b7f1ac5b3d3104bb62b4355b6d4e15e5e8ca17186b9ebde5fa"},
        {"/T", "3821bc2bdb7f4c6c75aac20c38727f65d3ee38361838420e06ad9ab83ab2873c",
         "1b539966545c9263535155a3239a3613b74a5374e09fce2cd10450cfef8c476b"},
        {"/T /Z300", "f6a1c48211c1b6c049e761b4078cd67bd07515e152753a6eee8afc2f1fdea9db",
         "0f2e8adcc7eeca56724b78cbe992f10ded43860ff334316dc5bd8893bae72105"},
        {"/T /Z0 /X100", "8a14e2c8ebc268011864ddcc5dbea3af8378ebb541480a37acb47fec2e9acf7d",
         "be2e2f1aa912ede110aff86c2300039ff9df9ebe4a869b3acf06c20721807d36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        const std::string out = LocalName("out");
        const CommandResult result = Gridconv(in + " " + out + " " + c.switches);
        const std::string stdoutFile = LocalPath(LocalName("stdout.txt"));
        WriteFile(stdoutFile, result.out);
        EXPECT_EQ(Sha256Of(LocalPath(out)), c.file);
        EXPECT_EQ(Sha256Of(stdoutFile), c.out);
    }
    const std::string summary = LocalPath(LocalName("summary.txt"));
    WriteFile(summary, Gridconv(in).out);
    EXPECT_EQ(Sha256Of(summary),
              "9dfd571eebb77110d5ac9b8b7af5af213dc7a88f7e13908734e2bace6e88b387");
}

} // namespace
