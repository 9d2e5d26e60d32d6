#pragma once
/// The page's functions that engine/web calls (defined in dolve_library.js). Positions and sizes
/// are device pixels unless named otherwise; colours from 0 to 1.

extern "C" {
/// POSTs to the game's server with fetch; the page answers through dolve_fetch_done(id, status,
/// body, error). headers are "Name: value" lines.
void dolve_fetch(double id, const char* url, const char* body, const char* headers, int timeoutMs);
/// The value of ?name= in the page's address (malloc'd, the caller frees it), or null.
char* dolve_page_option(const char* name);
/// The page's size in CSS pixels, and the canvas's in device pixels (out[0], out[1]).
void dolve_css_size(int* out);
void dolve_canvas_size(int* out);
/// Tells the page where the content area is drawn, for the test hook.
void dolve_set_view(float scale, float offsetX, float offsetY, float w, float h);
/// Tells the page the game is running (the test hook answers from now on).
void dolve_started();
/// 1 when the page is played by touch first (a phone, a tablet), not with a mouse and keys.
int dolve_touch_first();

/// The size of a text in content units (out[0], out[1]).
void dolve_measure(const char* text, const char* font, float size, float wrap, float* out);
/// Counts the pictures that have finished loading (or failed): a change means redraw.
int dolve_assets_version();
/// The page's id of a picture file.
int dolve_picture_id(const char* file);

void dolve_begin_frame(float r, float g, float b, float clipX, float clipY, float clipW, float clipH);
void dolve_end_frame();
/// The placement is x' = a * x + e, y' = d * y + f, from content units of the object to device
/// pixels; objects are centred on their origin.
void dolve_draw_image(int id, int hi, int frame, int frames, double a, double d, double e, double f, float w, float h,
                      float alpha, float r, float g, float b);
void dolve_draw_rect(double a, double d, double e, double f, float w, float h, float r, float g, float b, float alpha);
/// align: 0 left, 1 centre, 2 right; boxW x boxH is the measured size.
void dolve_draw_text(const char* text, const char* font, float size, float wrap, int align, double a, double d,
                     double e, double f, float boxW, float boxH, float r, float g, float b, float alpha);
/// Writes the canvas as a PNG file; returns an error text (malloc'd), empty on success.
char* dolve_save_shot(const char* path);

int dolve_load_sound(const char* file);
void dolve_play_sound(int handle);
void dolve_vibrate();
void dolve_open_url(const char* url);
/// Writes a text to the clipboard; a browser that refuses is left alone.
void dolve_set_clipboard(const char* text);
/// Opens the browser's share sheet with a text and an address (may be empty); 0 when it has none.
int dolve_share_sheet(const char* text, const char* url);
}
