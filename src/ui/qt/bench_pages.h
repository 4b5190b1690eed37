/*
 * Two widgets, and an adapter that lets the controller reach them through the BoardView interface.
 * Drawing flows from the controller through QtBoardView to the page concerned, while each page
 * holds a reference to DialogHandlers for the way back. The draw calls are passed on unchanged.
 */
#pragma once
// The board and the ledger page in Qt, shown as tabs beside the classic form. They draw what
// the controller hands them and forward the operator's clicks; no logic of their own.
#include <QWidget>
#include <string>
#include <vector>

#include "ui/board_view.h"

// Pointers and references need only these declarations, which spares files that include this
// header the Qt headers behind them.
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace quenlor::ui {
class DialogHandlers;
}

namespace quenlor::ui::qt {

// There is no Q_OBJECT macro here or in LedgerPage, so neither class can declare signals or slots
// of its own without adding it.
class BoardPage final : public QWidget {
  public:
    BoardPage(DialogHandlers& controller, QWidget* parent);
    void ShowTiles(const std::vector<ShownTile>& tiles);
    void ShowCounters(const ShownCounters& counters);
    void ShowStation(bool running, const std::string& line);
    void ShowTileDetail(const std::string& text);

  private:
    // Held by reference and not owned, so the controller must outlive the page.
    DialogHandlers& controller_;
    // These raw pointers delete nothing when the page goes; Qt deletes a child widget along with
    // its parent.
    QWidget* grid_ = nullptr;
    QGridLayout* tiles_ = nullptr;
    QLabel* succeeded_ = nullptr;
    QLabel* failed_ = nullptr;
    QLabel* free_ = nullptr;
    QLabel* perHour_ = nullptr;
    QPushButton* station_ = nullptr;
    QLabel* stationLine_ = nullptr;
    QLabel* detail_ = nullptr;
};

class LedgerPage final : public QWidget {
  public:
    LedgerPage(DialogHandlers& controller, QWidget* parent);
    void ShowRows(const std::vector<std::vector<std::string>>& rows);
    void ShowSummary(const std::string& perModel, const std::string& pool);
    // Takes the bare serials apart from the lines to display, since a line is text for reading and
    // not a key to look a serial up by.
    void ShowHeld(const std::vector<std::string>& serials, const std::vector<std::string>& lines);
    // The filters as the operator set them, sent to the controller.
    void Refresh();

  private:
    void Settle(bool retire);

    DialogHandlers& controller_;
    QComboBox* day_ = nullptr;
    QComboBox* outcome_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* perModel_ = nullptr;
    QLabel* pool_ = nullptr;
    QListWidget* held_ = nullptr;
    std::vector<std::string> heldSerials_;
};

// The controller's BoardView over the two pages.
class QtBoardView final : public BoardView {
  public:
    // Keeps references to both pages, so they must exist before this adapter and outlive it.
    QtBoardView(BoardPage& board, LedgerPage& ledger) : board_(board), ledger_(ledger) {}
    void DrawTiles(const std::vector<ShownTile>& tiles) override { board_.ShowTiles(tiles); }
    void DrawCounters(const ShownCounters& counters) override { board_.ShowCounters(counters); }
    void ShowStation(bool running, const std::string& line) override {
        board_.ShowStation(running, line);
    }
    void ShowTileDetail(const std::string& text) override { board_.ShowTileDetail(text); }
    void Beep() override;
    void ShowLedgerRows(const std::vector<std::vector<std::string>>& rows) override {
        ledger_.ShowRows(rows);
    }
    void ShowLedgerSummary(const std::string& perModel, const std::string& pool) override {
        ledger_.ShowSummary(perModel, pool);
    }
    void ShowHeldSerials(const std::vector<std::string>& serials,
                         const std::vector<std::string>& lines) override {
        ledger_.ShowHeld(serials, lines);
    }
    int Beeps() const { return beeps_; }

  private:
    BoardPage& board_;
    LedgerPage& ledger_;
    // Starts at 0 and is exposed through Beeps(), which lets a caller observe beeps without
    // hearing them.
    int beeps_ = 0;
};

}  // namespace quenlor::ui::qt
