// The picture of the field: colour table, block tiles, background and back buffer, and the
// drawing of a board (blocks in motion included) into the back buffer and onto a canvas.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "model/ColorTable.h"
#include "model/Field.h"
#include "platform/Graphics.h"
#include "render/OwedTiles.h"

namespace brikkado {

struct TFieldPaint;

// One frame's inputs, each compared and taken as a whole: a new input of a frame is one field
// in one of its parts, read where the inputs are made (Of), and the drawing that uses it.
struct TFrameInputs {
    // What makes a whole frame anew where it differs from the frame before: the buffer, the
    // field's size and block size, the colours and pictures.
    struct TDrawing {
        const TBitmap* Buffer = nullptr;
        int Width = 0, Height = 0, BW = 0, BH = 0;
        TColorTable Colors{};
        bool Tiles = false;
        unsigned Pictures = 0;
        const TBitmap* Back = nullptr;
        bool operator==(const TDrawing&) const = default;
    } Drawing;
    // What a frame of a move changes, drawn only where it differs (ChangedPart): the cells,
    // row by row as the board gives them, and the offsets of the marked ones.
    struct TMotion {
        std::vector<std::int32_t> Cells;
        int DX = 0, DY = 0;
    } Motion;

    static TDrawing DrawingOf(const TFieldPaint& paint, const TField& board, int bw, int bh);
    static TFrameInputs Of(const TFieldPaint& paint, const TField& board, int bw, int bh, int dx,
                           int dy);
};

// What the back buffer holds: the inputs of the frame last rendered into it, and where it
// does not hold that frame yet (it lay outside the screen's view).
struct TDrawnFrame {
    TFrameInputs Inputs;
    TOwedTiles Owed;
};

// All picture state of the game. The window, the dialog and the settings file read and write
// it directly; what was drawn last is the renderer's own.
struct TFieldPaint {
    TColorTable Colors = DefaultColors;
    // BlockBitmaps[k] is the tile of colour index k + 1; drawn only while UseBlockBitmaps.
    std::array<std::unique_ptr<TBitmap>, MaxColors> BlockBitmaps;
    bool UseBlockBitmaps = false;
    // Already scaled to the field's pixel size; null when there is no background picture.
    std::unique_ptr<TBitmap> BackBitmap;
    // Exactly as large as the field in pixels; holds the last frame drawn.
    std::unique_ptr<TBitmap> FieldBitmap;
    // Counts the loads of tiles and background, each of which can change any pixel.
    unsigned PictureLoads = 0;
    TDrawnFrame Drawn;

    // Back to the state at start-up: default colours, no pictures.
    void Reset() { *this = TFieldPaint(); }
};

// The one instance, for the whole process.
extern TFieldPaint FieldPaint;

// Renders the whole board into FieldBitmap, marked cells displaced dx pixels to the left and
// dy pixels down, then copies the frame onto target in one step. Colour indices outside
// 1..MaxColors draw no block.
void DrawField(const TField& board, TCanvas& target, int blockWidth, int blockHeight, int dx,
               int dy);

// Keeps the back buffer where it has that size, else frees it, to be made anew by the next
// drawing: the old buffer is gone before the pictures of a new field size are made.
void FitBackBuffer(int width, int height);

// The rendering into FieldBitmap alone. Band by band is the fast way, taken wherever it gives
// the same pixels as drawing cell after cell; the tests hold the two to each other.
void RenderField(const TField& board, int blockWidth, int blockHeight, int dx, int dy,
                 bool byBands);

} // namespace brikkado
