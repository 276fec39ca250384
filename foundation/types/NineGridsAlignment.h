#pragma once

// Anchor positions over a 3 x 3 grid, row by row from the top left; -1 is a
// free position.
enum NineGridsAlignment : int {
    Align_Free = -1,
    Align_TopLeft = 0,
    Align_Top = 1,
    Align_TopRight = 2,
    Align_Left = 3,
    Align_Center = 4,
    Align_Right = 5,
    Align_BottomLeft = 6,
    Align_Bottom = 7,
    Align_BottomRight = 8,
};
