#pragma once

#include <QTableWidget>

class QPushButton;

// The grid behind the three device tables: one header row, data rows below, column 0 holds the
// row number and selects a row for deletion.
class TBaseGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TBaseGrid(QWidget *parent = nullptr);

    int Count() const { return rowCount(); }
    // Deletes the current row; the Delete button stays enabled while rows remain.
    void Delete();
    void Clear();

    QPushButton *DeleteButton = nullptr; // not owned; set by the main window
};

// The filter and routing table (at most 50 rows).
class TRouteGrid : public TBaseGrid {
    Q_OBJECT
public:
    explicit TRouteGrid(QWidget *parent = nullptr);

    // Channel flags: which device-dependent columns are shown.
    enum : quint8 { chSeaTalk = 1, chN2K = 2, chOutput2 = 4, chWiFi = 8 };
    quint8 Channels() const { return FChannels; }
    void SetChannels(quint8 flags);
    void SetChannel(quint8 flag, bool on);

private:
    quint8 FChannels = 0;
};

// The Modbus table (at most 30 rows).
class TModbusGrid : public TBaseGrid {
    Q_OBJECT
public:
    explicit TModbusGrid(QWidget *parent = nullptr);
};

// The AIS MOB list (at most 8 rows).
class TMobGrid : public TBaseGrid {
    Q_OBJECT
public:
    explicit TMobGrid(QWidget *parent = nullptr);
};
