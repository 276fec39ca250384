/*
 * Wraps one X connection and turns server replies into Qt values: window lists, geometry,
 * properties and pictures. The constructor either ends with a connected screen or leaves m_conn
 * null, and queries on a closed object then give empty results. To read a window that others
 * cover, windowContent finds its top-level, and topLevelContent redirects the root's children,
 * names the top-level's pixmap and hands it to readDrawable. Windows may vanish between two calls,
 * so a null reply is treated as no result.
 */
#include "X11Connection.h"

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <QVector>

#include <cstdlib>
#include <cstring>

namespace zvx11 {

X11Connection::X11Connection(const char* displayName)
{
    if (!displayName && !std::getenv("DISPLAY"))
        return;
    int screenNum = 0;
    xcb_connection_t* c = xcb_connect(displayName, &screenNum);
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // failed object still has to be disconnected to free it.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Screens are a list to step through, not an array: for display :0.1 screenNum is 1 and one
    // step reaches it. A number past the end leaves rem at 0.
    for (int i = 0; i < screenNum && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    m_conn = c;
    m_screen = screenNum;
    m_root = it.data->root;
    m_rootDepth = it.data->root_depth;
    m_rootWidth = it.data->width_in_pixels;
    m_rootHeight = it.data->height_in_pixels;

    xcb_composite_query_version_cookie_t ck = xcb_composite_query_version(c, 0, 4);
    xcb_composite_query_version_reply_t* r = xcb_composite_query_version_reply(c, ck, nullptr);
    // NameWindowPixmap came with Composite 0.2, so 0.1 is refused while 0.4 or 1.0 passes.
    m_hasComposite = r && (r->major_version > 0 || r->minor_version >= 2);
    free(r);
}

X11Connection::~X11Connection()
{
    if (m_conn)
        xcb_disconnect(m_conn);
}

QRect X11Connection::rootRect() const
{
    if (!m_conn)
        return QRect();
    // The root can be resized by RandR; ask instead of trusting the setup data.
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, m_root), nullptr);
    QRect r(0, 0, m_rootWidth, m_rootHeight);
    if (g)
        r = QRect(0, 0, g->width, g->height);
    free(g);
    return r;
}

uint32_t X11Connection::atom(const char* name)
{
    if (!m_conn)
        return 0;
    const QByteArray key(name);
    auto it = m_atoms.constFind(key);
    if (it != m_atoms.constEnd())
        return it.value();
    // The 0 is only_if_exists: the server creates an unknown name, so a 0 result means the reply
    // failed, not that the name is new.
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, (uint16_t)key.size(), name), nullptr);
    const uint32_t a = r ? r->atom : 0;
    free(r);
    m_atoms.insert(key, a);
    return a;
}

QByteArray X11Connection::property(uint32_t window, uint32_t prop, uint32_t type, uint32_t* actualType, int* format)
{
    QByteArray out;
    if (!m_conn || !prop)
        return out;
    // The length counts 32-bit units, so 1 << 20 reads at most 4 MiB and a longer value is cut
    // there.
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, window, prop, type, 0, 1 << 20), nullptr);
    // A missing property comes back with type None. One of another type than asked comes back with
    // its real type and no data, so actualType can be set while the result is empty.
    if (r && r->type != XCB_NONE) {
        out = QByteArray((const char*)xcb_get_property_value(r), xcb_get_property_value_length(r));
        if (actualType)
            *actualType = r->type;
        if (format)
            *format = r->format;
    }
    free(r);
    return out;
}

QList<uint32_t> X11Connection::cardinalList(uint32_t window, const char* prop, uint32_t type)
{
    QList<uint32_t> out;
    int format = 0;
    const QByteArray v = property(window, atom(prop), type, nullptr, &format);
    // format stays 0 when nothing was read. XCB packs 32-bit items in four bytes each, so 12 bytes
    // give 3 values.
    if (format != 32)
        return out;
    const uint32_t* p = reinterpret_cast<const uint32_t*>(v.constData());
    for (int i = 0; i < v.size() / 4; ++i)
        out.append(p[i]);
    return out;
}

QList<uint32_t> X11Connection::children(uint32_t window)
{
    QList<uint32_t> out;
    if (!m_conn)
        return out;
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, window), nullptr);
    if (r) {
        const xcb_window_t* c = xcb_query_tree_children(r);
        const int n = xcb_query_tree_children_length(r);
        for (int i = 0; i < n; ++i)
            out.append(c[i]);
    }
    free(r);
    return out;
}

QList<X11Connection::TopLevel> X11Connection::viewableTopLevels()
{
    QList<TopLevel> out;
    const QList<uint32_t> kids = children(m_root);
    // All requests go out before the first reply is awaited; waiting inside the first loop would
    // cost two round trips per window.
    QVector<xcb_get_window_attributes_cookie_t> attrs(kids.size());
    QVector<xcb_get_geometry_cookie_t> geos(kids.size());
    for (int i = 0; i < kids.size(); ++i) {
        attrs[i] = xcb_get_window_attributes(m_conn, kids[i]);
        geos[i] = xcb_get_geometry(m_conn, kids[i]);
    }
    for (int i = 0; i < kids.size(); ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(m_conn, attrs[i], nullptr);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_conn, geos[i], nullptr);
        // A window destroyed since children() ran gives null replies and is skipped; input-only
        // windows have no pixels to read.
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            TopLevel t;
            t.id = kids[i];
            // X gives the size without the border: width 100 with border 2 makes an outer width of
            // 104, while x and y already mark the outer corner.
            t.outer = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
            t.border = g->border_width;
            t.depth = g->depth;
            out.append(t);
        }
        free(a);
        free(g);
    }
    return out;
}

uint32_t X11Connection::parentOf(uint32_t window)
{
    if (!m_conn)
        return 0;
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, window), nullptr);
    // The root has no parent, so 0 stands for the root as well as for a failed query.
    const uint32_t p = r ? r->parent : 0;
    free(r);
    return p;
}

uint32_t X11Connection::topLevelOf(uint32_t window)
{
    uint32_t w = window;
    for (int depth = 0; depth < 64 && w; ++depth) {
        if (w == m_root)
            return 0;
        const uint32_t p = parentOf(w);
        if (p == 0)
            return 0;
        if (p == m_root)
            return w;
        w = p;
    }
    return 0;
}

X11Geometry X11Connection::geometry(uint32_t window)
{
    X11Geometry g;
    if (!m_conn)
        return g;
    // GetGeometry takes any drawable, so this also answers for a pixmap id, as the grabber's
    // wallpaper() uses it.
    xcb_get_geometry_reply_t* r = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, window), nullptr);
    if (r) {
        g.valid = true;
        g.borderWidth = r->border_width;
        g.outer = QRect(r->x, r->y, r->width + 2 * r->border_width, r->height + 2 * r->border_width);
        g.depth = r->depth;
    }
    free(r);
    return g;
}

bool X11Connection::isViewable(uint32_t window)
{
    if (!m_conn)
        return false;
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, window), nullptr);
    const bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE && r->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    free(r);
    return v;
}

bool X11Connection::rootPosition(uint32_t window, QPoint* pos)
{
    if (!m_conn)
        return false;
    // Point 0,0 of a window lies inside its border, so the result is not the outer corner when
    // there is a border. pos is left untouched on failure.
    xcb_translate_coordinates_reply_t* r =
        xcb_translate_coordinates_reply(m_conn, xcb_translate_coordinates(m_conn, window, m_root, 0, 0), nullptr);
    if (r && pos)
        *pos = QPoint(r->dst_x, r->dst_y);
    const bool ok = r != nullptr;
    free(r);
    return ok;
}

bool X11Connection::ensureRedirected()
{
    if (m_redirected)
        return true;
    if (!m_conn || !m_hasComposite)
        return false;
    // Automatic redirection: the server keeps painting the screen itself and
    // releases the redirection when this connection closes.
    xcb_void_cookie_t ck = xcb_composite_redirect_subwindows_checked(m_conn, m_root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_generic_error_t* e = xcb_request_check(m_conn, ck);
    free(e);
    m_redirected = (e == nullptr);
    return m_redirected;
}

void X11Connection::releaseRedirection()
{
    if (!m_redirected || !m_conn)
        return;
    xcb_composite_unredirect_subwindows(m_conn, m_root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(m_conn);
    m_redirected = false;
}

bool X11Connection::compositorActive()
{
    if (!m_conn)
        return false;
    // Screen 0 gives _NET_WM_CM_S0, the selection a compositing manager owns by convention while
    // it runs.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_screen);
    const uint32_t sel = atom(name.constData());
    if (!sel)
        return false;
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(m_conn, xcb_get_selection_owner(m_conn, sel), nullptr);
    const bool owned = r && r->owner != XCB_NONE;
    free(r);
    return owned;
}

bool X11Connection::redirectWindow(uint32_t topLevel)
{
    if (!m_conn || !m_hasComposite)
        return false;
    xcb_generic_error_t* e = xcb_request_check(
        m_conn, xcb_composite_redirect_window_checked(m_conn, topLevel, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
    free(e);
    return e == nullptr;
}

void X11Connection::unredirectWindow(uint32_t topLevel)
{
    // Unchecked: a window gone meanwhile took its redirection with it.
    if (m_conn)
        xcb_composite_unredirect_window(m_conn, topLevel, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
}

uint32_t X11Connection::nameWindowPixmap(uint32_t topLevel)
{
    if (!m_conn || !m_hasComposite)
        return 0;
    const xcb_pixmap_t pix = xcb_generate_id(m_conn);
    // The id is made on the client and names nothing if the request fails, so the error path has
    // no pixmap to free.
    if (xcb_generic_error_t* e = xcb_request_check(m_conn, xcb_composite_name_window_pixmap_checked(m_conn, topLevel, pix))) {
        free(e); // not viewable, or not redirected
        return 0;
    }
    return pix;
}

uint32_t X11Connection::rootBackground(const QRect& rect)
{
    // A compositor would be told of the window only to find it gone.
    if (!m_conn || !m_hasComposite || rect.isEmpty() || compositorActive())
        return 0;
    // A window whose background is its parent's, redirected by hand, so the
    // server never shows it: the server paints the root's background into
    // its content when it maps, which is then named and outlives the window.
    // The server is held meanwhile, so no other client ever sees the window.
    // A compositor holds that redirection for every window of the root.
    const xcb_window_t w = xcb_generate_id(m_conn);
    // Values go in the order of their mask bits, background first. Override-redirect keeps a
    // window manager from taking over the map request, and a parent-relative background needs the
    // parent's depth, which XCB_COPY_FROM_PARENT gives.
    const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
    xcb_grab_server(m_conn);
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_root, int16_t(rect.x()), int16_t(rect.y()),
                      uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_pixmap_t pix = 0;
    if (xcb_generic_error_t* e = xcb_request_check(
            m_conn, xcb_composite_redirect_window_checked(m_conn, w, XCB_COMPOSITE_REDIRECT_MANUAL))) {
        free(e);
    } else {
        // Mapping has to come before naming, as a window that is not viewable has no pixmap to
        // name.
        xcb_map_window(m_conn, w);
        pix = xcb_generate_id(m_conn);
        if (xcb_generic_error_t* e2 = xcb_request_check(m_conn, xcb_composite_name_window_pixmap_checked(m_conn, w, pix))) {
            free(e2);
            pix = 0;
        }
    }
    // Both outcomes pass here, so the server is released either way; the flush sends the ungrab at
    // once, since other clients stand still until it arrives.
    xcb_destroy_window(m_conn, w);
    xcb_ungrab_server(m_conn);
    xcb_flush(m_conn);
    return pix;
}

QImage X11Connection::readDrawable(uint32_t drawable, const QRect& rect, int depth)
{
    if (!m_conn || rect.isEmpty() || (depth != 24 && depth != 32))
        return QImage();
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        m_conn,
        xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, (int16_t)rect.x(), (int16_t)rect.y(),
                      (uint16_t)rect.width(), (uint16_t)rect.height(), ~0u),
        nullptr);
    if (!r)
        return QImage();
    const int len = xcb_get_image_data_length(r);
    const int stride = rect.width() * 4;
    QImage img;
    // Rows are taken as four bytes a pixel: 100 by 10 needs 4000 bytes. A shorter reply, as from a
    // server packing 24-bit pixels in three bytes, gives a null image instead of a read past the
    // end.
    if (len >= stride * rect.height()) {
        img = QImage(rect.width(), rect.height(), depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        const uint8_t* src = xcb_get_image_data(r);
        for (int y = 0; y < rect.height(); ++y)
            memcpy(img.scanLine(y), src + (size_t)y * stride, stride);
    }
    free(r);
    return img;
}

QImage X11Connection::topLevelContent(uint32_t topLevel, const QRect& rectInTopLevel)
{
    if (!m_conn || !ensureRedirected())
        return QImage();
    const X11Geometry g = geometry(topLevel);
    if (!g.valid)
        return QImage();
    // GetImage fails when the rectangle reaches outside a pixmap, so it is clipped to the outer
    // size first.
    const QRect r = rectInTopLevel.intersected(QRect(0, 0, g.outer.width(), g.outer.height()));
    if (r.isEmpty())
        return QImage();
    const uint32_t pix = nameWindowPixmap(topLevel);
    if (!pix)
        return QImage();
    QImage img = readDrawable(pix, r, g.depth);
    xcb_free_pixmap(m_conn, pix);
    return img;
}

QImage X11Connection::windowContent(uint32_t window, const QRect& rectInWindow)
{
    if (!m_conn || !window)
        return QImage();
    const uint32_t top = topLevelOf(window);
    if (!top)
        return QImage();
    const X11Geometry wg = geometry(window);
    if (!wg.valid)
        return QImage();
    const QRect inner(0, 0, wg.outer.width() - 2 * wg.borderWidth, wg.outer.height() - 2 * wg.borderWidth);
    const QRect want = rectInWindow.isValid() ? rectInWindow.intersected(inner) : inner;
    if (want.isEmpty())
        return QImage();
    QPoint off(0, 0);
    if (top != window) {
        xcb_translate_coordinates_reply_t* r =
            xcb_translate_coordinates_reply(m_conn, xcb_translate_coordinates(m_conn, window, top, 0, 0), nullptr);
        if (!r)
            return QImage();
        off = QPoint(r->dst_x, r->dst_y);
        free(r);
    }
    // The named pixmap starts at the top-level's outer corner, border included.
    const X11Geometry tg = top == window ? wg : geometry(top);
    // A child at 10,30 inside a top-level with border 2 starts at 12,32 in the pixmap.
    off += QPoint(tg.borderWidth, tg.borderWidth);
    QImage img = topLevelContent(top, want.translated(off));
    // A 24-bit child has no alpha of its own, whatever its 32-bit top-level's pixmap holds there,
    // so its picture is made opaque.
    if (!img.isNull() && img.format() == QImage::Format_ARGB32_Premultiplied && top != window && wg.depth == 24)
        img = img.convertToFormat(QImage::Format_RGB32);
    return img;
}

} // namespace zvx11
