// velcrack: decodes code text whose shift is unknown with every shift and
// lists the readings that look most like the language of -lang (English by
// default, or whichever language each reading looks most like), best first, each as the
// shift, a tab and the text that velunpack prints with that shift.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "cli/frontend.hpp"
#include "cli/io.hpp"
#include "cli/run.hpp"
#include "crack/scorer.hpp"
#include "programs/coding.hpp"
#include "programs/options.hpp"

namespace {

constexpr std::size_t pieceSize = std::size_t{1} << 20;

// Writes one candidate line in pieces, so that a long text needs no second
// copy in memory. piece has room for a whole piece and its line feed, so
// that nothing is allocated once the output has begun. Returns 0 or the
// errno of the failure.
int writeCandidate(std::string_view text, int shift, std::string& piece) {
    piece.clear();
    piece += std::to_string(shift);
    piece += '\t';
    for (std::size_t at = 0;;) {
        const std::size_t take = std::min(pieceSize - piece.size(), text.size() - at);
        const std::size_t filled = piece.size();
        piece.resize(filled + take);
        crack::rotateSymbols(text.substr(at, take), shift, piece.data() + filled);
        at += take;
        if (at == text.size()) {
            piece += '\n';
            return cli::writeStandardOutput(piece);
        }
        if (const int error = cli::writeStandardOutput(piece)) {
            return error;
        }
        piece.clear();
    }
}

int run(int argc, char** argv) {
    programs::CrackerOptions options;
    const std::string name = cli::startUp(
        argc, argv, "velcrack", programs::registerCrackerOptions(options, crack::languageCodes), programs::crackerText);
    // The front end takes only the codes of crack::languageCodes.
    const crack::Language language = crack::languageOfCode(options.language).value_or(crack::Language::en);

    // The reading with shift 0, from which every other one follows.
    cli::OutputBuffer text;
    if (!programs::decodeStandardInput(name, 0, text)) {
        return 1;
    }
    const auto statistics = std::make_unique<crack::TextStatistics>();
    statistics->addSymbols(text.view());
    const auto ranking = crack::rankShifts(*statistics, language);

    std::string piece;
    piece.reserve(std::min(text.size() + 4, pieceSize) + 1);  // shift, tab, text, line feed
    const std::size_t count = crack::candidateCount(options.count);
    for (std::size_t i = 0; i < count; ++i) {
        if (const int error = writeCandidate(text.view(), ranking[i], piece)) {
            cli::reportFailure(name, "error writing standard output", error);
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return cli::runProgram(argc, argv, "velcrack", run);
}
