#pragma once
// Placeholder of the shape dialogs' interface so that the drawing tools build; the dialogs
// themselves replace this file.

#include <QDialog>
#include <string>

class CGlyphSeg;

class CRectangleDlg : public QDialog {
public:
    explicit CRectangleDlg(QWidget* parent = nullptr);
    int DoModal();
};

class CCircleDlg : public QDialog {
public:
    explicit CCircleDlg(QWidget* parent = nullptr);
    int DoModal();
};

class CTableDlg : public QDialog {
public:
    explicit CTableDlg(QWidget* parent = nullptr);
    int DoModal();
};

class CRightPolygonDlg : public QDialog {
public:
    explicit CRightPolygonDlg(QWidget* parent = nullptr);
    int DoModal();
};

class CAddOutRectDlg : public QDialog {
public:
    explicit CAddOutRectDlg(QWidget* parent = nullptr);
    int DoModal();
};

CGlyphSeg* MakeArcShapes(
    float cx, float cy, const std::string& xList, const std::string& yList, float start, float end, int mode);
