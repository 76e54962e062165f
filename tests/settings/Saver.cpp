// Saves the settings in the current folder for ever, save k holding k in every value, for
// the test that kills it in the middle. A line on stdout tells that the first save is done.
#include <QCoreApplication>

#include <cstdint>
#include <cstdio>

#include "settings/LoadStore.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    brikkado::TSettings settings;
    brikkado::TColorTable colors{};
    for (int k = 1;; ++k) {
        for (const auto& s : brikkado::IntegerSettings) settings.*s.Field = k;
        for (const auto& s : brikkado::TextSettings) settings.*s.Field = std::to_string(k);
        colors.fill(std::uint32_t(k & 0xFFFFFF));
        brikkado::SaveSettings(settings, colors);
        if (k == 1) std::puts("saved"), std::fflush(stdout);
    }
}
