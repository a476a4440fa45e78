// Another site's page passing for Zolvue's; ?opener sends the window that opened it here too.
if (location.search.includes('opener') && window.opener) window.opener.location = location.origin + location.pathname;
