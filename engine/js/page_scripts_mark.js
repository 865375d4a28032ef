// Run in the top frame's isolated world with the page's other scripts: the
// browser reads it at the end of each load to know that the document got
// them all (see page_scripts_check.h).
window.cefqtPageScripts = true;
