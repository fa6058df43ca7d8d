// What understanding a code by its format costs: the plan of a code without a format and with
// each one (a GS1 DataMatrix by a template, a licence by its card template, a scale's reading),
// per code, against the time from the last byte to the text in the application.
// Prints a markdown table.   bench_format [REFERENCE-MS]
#include "delivery/code_plan.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Microseconds for one plan of `code`, the median of many rounds of many plans.
double planMicros(const QString& code, const DeliveryOptions& options)
{
    const code_rules::RuleSet rules;
    const QList<Profile> profiles;
    const PlanSituation s{DeliveryForm{QString(), QString(), 1, 1, 0},
                          options,
                          {QStringLiteral("calc")},
                          &profiles,
                          &rules,
                          true,
                          true,
                          true};
    std::vector<double> rounds;
    constexpr int kPlans = 2000;
    for (int round = 0; round < 15; ++round) {
        QElapsedTimer t;
        t.start();
        int length = 0;
        for (int i = 0; i < kPlans; ++i)
            length += int(planCode(code, s).delivery.text.size());
        rounds.push_back(double(t.nsecsElapsed()) / 1000.0 / kPlans);
        if (length < 0)
            std::abort();
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

DeliveryOptions withFormat(const code_format::Entries& entries)
{
    DeliveryOptions o;
    o.format = code_format::parse(entries, nullptr);
    return o;
}
} // namespace

int main(int argc, char** argv)
{
    // The median from the last byte to the text in a Qt application, pasted (bench/results/delivery.md).
    const double referenceMs = argc > 1 ? std::atof(argv[1]) : 7.0;
    const QString gs1 = QStringLiteral("]d2010950600013435217271231"
                                       "10ABC-123\x1d"
                                       "21SERIAL0001");
    const QString card = QStringLiteral(
        "@\n\x1e\rANSI 636014090102DL00410280ZC03210024DLDAQD1234562\nDCSPUBLIC\nDACJOHN\nDADQUINCY\n"
        "DBB01311970\nDBA01312035\nDAG123 MAIN STREET\nDAISACRAMENTO\nDAJCA\nDAK958220000\nDCGUSA\r");
    const QString reading = QStringLiteral("ST,GS,+0001.234kg");
    struct Row {
        const char* name;
        QString code;
        code_format::Entries format;
    };
    const Row rows[] = {
        {"GS1 DataMatrix, template",
         gs1,
         {{"format", "gs1"}, {"template", "{01}<TAB>{17:iso}<TAB>{10}<TAB>{21}<ENTER>"}}},
        {"AAMVA licence, card template",
         card,
         {{"format", "aamva"}, {"card", "{DAQ}<TAB>{DCS}<TAB>{DAC}<TAB>{DBB:iso}<ENTER>"}}},
        {"scale reading, in grams", reading, {{"format", "weight"}, {"unit", "g"}}},
    };
    std::printf(
        "| code | plan, no format (us) | plan, with its format (us) | added, %% of %.2f ms | goal |\n",
        referenceMs);
    std::printf("|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        const double plain = planMicros(row.code, DeliveryOptions());
        const double formatted = planMicros(row.code, withFormat(row.format));
        std::printf("| %s | %.2f | %.2f | %.3f | < 5 |\n", row.name, plain, formatted,
                    100.0 * (formatted - plain) / (referenceMs * 1000.0));
    }
    return 0;
}
