// Runs a fuzz harness on stored inputs without libFuzzer, so that the normal
// build's test run keeps every seed and every finding ever made: each argument
// is a file or a folder of files (not descended into; hidden files such as
// .keep left out), fed to the harness one by one in name order. A broken
// property aborts (fuzzcheck.h).
#include "fuzzcheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

// Defined by the harnesses that need a start-up; weak, so that the others link.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

int main(int argc, char *argv[])
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path argument(
                argv[i]); // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic): main's argument vector
        if (std::filesystem::is_directory(argument)) {
            for (const auto &entry : std::filesystem::directory_iterator(argument)) {
                if (entry.is_regular_file() && entry.path().filename().string().rfind('.', 0) != 0)
                    inputs.push_back(entry.path());
            }
        } else if (std::filesystem::is_regular_file(argument)) {
            inputs.push_back(argument);
        } else {
            std::cerr << "No such input: " << argument << std::endl;
            return 1;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::cerr << "No inputs given" << std::endl;
        return 1;
    }
    for (const std::filesystem::path &input : inputs) {
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.eof() && file.fail()) {
            std::cerr << "Cannot read " << input << std::endl;
            return 1;
        }
        std::cerr << "Input " << input.string() << " (" << bytes.size() << " bytes)" << std::endl;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the harness takes bytes
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    }
    std::cout << inputs.size() << " inputs ran without a finding" << std::endl;
    return 0;
}
