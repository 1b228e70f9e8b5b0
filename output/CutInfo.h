#pragma once
// The options of one cut job: the paper, the port, the switches of the cut window's option
// page and the values the cut sender hands to the cutter driver. They belong to the machine,
// not to a document, and live in section "CutInfo" of "Cutters.INI".

#include <cstdint>
#include <string>

#include "model/Geometry.h"

class CCutInfo {
public:
    // Paper (0, 0, 0, 0), colour filter off, filter colour -1; the rest zero, Port empty.
    CCutInfo();

    // Reads section "CutInfo" of "Cutters.INI" (g_CuttersIni) with the defaults for what is
    // absent; the paper keeps its left/top corner and takes the stored width and height.
    void Load();
    // Writes the section; PenSpeed and PenForce are read but never written. False when the
    // file could not be written.
    bool Save();

    CFloatRect PaperRect; // paper on the cutter in millimetres, normalised
    int ColorFilterOn = 0; // cut only the blocks of FilterColor
    int FilterColor = -1; // stored colour value; -1 takes every colour
    std::string Port; // "COMn", "LPTn" or "File": at most 4 characters
    int TestWidth = 0; // side of the test square, millimetres
    int PageRect = 0; // cut a frame around the paper after the job
    int AutoFeed = 0; // move the paper on after the job
    int TextLine = 0; // add the line strokes of text blocks
    int Sort = 0; // send outlines sorted by their top edge
    uint16_t PenSpeed = 0; // value of the device's speed command
    uint16_t PenForce = 0; // value of the device's force command
    float CurveAccurate = 0; // flatness tolerance in device steps, at least 0.5
    int RemoteCut = 0; // hand the job to the cutting manager
    int PauseCut = 0; // state of the Pause check box
    int SavePaper = 0; // place the job by its own bounding box
    int PageGaps = 0; // lap between neighbouring paper positions, millimetres
    float ZoomCut = 0; // scale of the job, above 0
    int Mirror = 0; // mirror the job left-right
    float KnifeOffset = 0; // drag-knife offset in millimetres (not stored)
};

extern CCutInfo g_CutInfo;
