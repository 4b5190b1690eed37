#pragma once
// What the bench-wide end-to-end tests share: a simulated box of a model at an address, and a
// folder of the test's own with a ledger whose pool holds numbered serials.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "burn/model_table.h"
#include "burn/recipes.h"
#include "cli_process.h"
#include "simulated_boxes.h"
#include "temp_folder.h"

namespace quenlor::test {

// A box that names itself `model` (equipment and model property) on its recipe's port; an
// unknown model on 5555.
inline BoxSpec ModelBox(const std::string& address, const std::string& model) {
    BoxSpec box;
    box.Address = address;
    const int index = FindModel(model);
    box.Ports = {index >= 0 ? RecipePort(RecipeForModel(index)) : 5555};
    box.Equipment = model;
    box.Model = model;
    return box;
}

// Serial n of a pool: `head` (24 hex digits) and n in eight digits, so its MAC (the last
// twelve) is a unicast one a box may carry.
inline std::string NumberedSerial(const std::string& head, int n) {
    const std::string digits = std::to_string(n);
    return head + std::string(8 - digits.size(), '0') + digits;
}

// A batch CSV's rows (the header left out), each as its fields: address, port, model, serial,
// mac, outcome, verification, detail, ...
inline std::vector<std::vector<std::string>> BatchRows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, ',');) {
            fields.push_back(field);
        }
        rows.push_back(fields);
    }
    return rows;
}

struct PoolBench {
    TempFolder Folder;
    std::string Dir = Folder.Path().string();
    std::string Ledger = Dir + "/ledger.db";

    // `count` serials made by `serial` into the pool of `ledger` (this bench's when empty).
    template <typename SerialOf>
    void Import(int count, SerialOf serial, const std::string& ledger = {}) {
        const std::string list = Dir + "/serials.txt";
        std::ofstream out(list);
        for (int n = 0; n < count; ++n) {
            out << serial(n) << "\n";
        }
        out.close();
        const CliResult run =
            RunCli({"pool", "import", list, "--ledger", ledger.empty() ? Ledger : ledger}, Dir);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
    }
};

}  // namespace quenlor::test
