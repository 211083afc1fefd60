// prx_ui collects the widget sources of the ui folders; this file keeps the library
// non-empty while a folder has none yet.
namespace prx::ui {
int UiLibraryAnchor() {
    return 0;
}
} // namespace prx::ui
