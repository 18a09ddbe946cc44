// Launcher of the viewer page: loads the WebAssembly module, hands it the page's URL arguments and starts it.

var WasmModuleWrapper = function() {
  this._SetArgument = null;
  this._Initialize = null;
};

WasmModuleWrapper.prototype.Setup = function(Module) {
  this._SetArgument = Module.cwrap('SetArgument', null, [ 'string', 'string' ]);
  this._Initialize = Module.cwrap('Initialize', null, [ 'string' ]);
};

WasmModuleWrapper.prototype.SetArgument = function(key, value) {
  this._SetArgument(key, value);
};

WasmModuleWrapper.prototype.Initialize = function(canvasId) {
  this._Initialize(canvasId);
};

var wasmModuleWrapper = new WasmModuleWrapper();

// Splits a query (without its leading "?") into [key, value] pairs in URL order. Only pieces holding
// exactly one "=" count. The key is kept as written; the value is URI-decoded, where a "+" stays a "+"
// (decodeURIComponent, unlike form decoding, leaves it alone). A value with a malformed percent escape
// cannot be decoded: it is skipped with a console error rather than aborting the whole start-up.
function ParseQueryArguments(query) {
  var result = [];
  if (query.length == 0) {
    return result;
  }

  var pieces = query.split('&');
  for (var i = 0; i < pieces.length; i++) {
    var parts = pieces[i].split('=');
    if (parts.length == 2) {
      var value;
      try {
        value = decodeURIComponent(parts[1]);
      } catch (e) {
        console.error('Ignoring the URL argument "' + parts[0] + '": its value is not a valid URI component');
        continue;
      }
      result.push([ parts[0], value ]);
    }
  }

  return result;
}

function GetPageQuery() {
  var search = window.location.search;
  return (search.charAt(0) == '?') ? search.substr(1) : search;
}

function OnWasmModuleInitialized() {
  wasmModuleWrapper.Setup(Module);
  console.warn('WebAssembly module is initialized');

  var args = ParseQueryArguments(GetPageQuery());
  for (var i = 0; i < args.length; i++) {
    wasmModuleWrapper.SetArgument(args[i][0], args[i][1]);
  }

  // No canvas id: the module finds its canvases by their fixed ids
  wasmModuleWrapper.Initialize();
}

function OnKraleException() {
  alert('An exception was caught in the code of the WebAssembly module; see the browser console');
}

function ReportLoaderFailure() {
  alert('Cannot load the WebAssembly framework');
}

// The third-party scripts that index.html loads from public content networks, and else from the plug-in's
// own copies: the global each one defines, and how its addresses are told from the others.
var CDN_SCRIPTS = [
  { name: 'jQuery', global: 'jQuery', address: /\/jquery-[0-9.]+(\.min)?\.js$/ },
  { name: 'axios', global: 'axios', address: /\/axios(@[0-9.]+\/|-[0-9.]+(\.min)?\.js$)/ }
];

// The scripts that did not run from their content network nor from the plug-in's copy (a network without
// internet and a server without the copies, or files refused by their integrity check), each as
// "name (addresses)".
function FindFailedCdnScripts() {
  var failed = [];
  var scripts = document.getElementsByTagName('script');
  for (var i = 0; i < CDN_SCRIPTS.length; i++) {
    if (typeof window[CDN_SCRIPTS[i].global] !== 'undefined') {
      continue;
    }
    var addresses = [];
    for (var j = 0; j < scripts.length; j++) {
      if (CDN_SCRIPTS[i].address.test(scripts[j].src)) {
        addresses.push(scripts[j].src);
      }
    }
    failed.push(CDN_SCRIPTS[i].name + ' (' + (addresses.join(' or ') || 'no script element') + ')');
  }
  return failed;
}

// Runs the loader script generated with the module. It is fetched from our own server and run inline, so
// that it looks for "HalvorinWasm.wasm" next to the page itself.
function RunLoaderScript(source) {
  var script = document.createElement('script');
  script.type = 'text/javascript';
  script.text = source;
  document.body.appendChild(script);
}

function LaunchViewer() {
  window.addEventListener('WasmModuleInitialized', OnWasmModuleInitialized);
  window.addEventListener('KraleException', OnKraleException);

  if (!('WebAssembly' in window)) {
    console.error('Your browser does not support WebAssembly!');
    alert('Your browser does not support WebAssembly!');
    return;
  }

  console.warn('Loading WebAssembly');
  var loaderUrl = 'HalvorinWasm.js';

  // jQuery only speeds up the start; without axios the viewer cannot fetch its module. Each was tried from
  // its content network, then from the plug-in.
  var failedScripts = FindFailedCdnScripts();
  for (var i = 0; i < failedScripts.length; i++) {
    console.error('Cannot load the script ' + failedScripts[i]);
  }
  if (typeof axios === 'undefined') {
    alert('The viewer cannot start: this computer cannot load ' + failedScripts.join(' and ') +
          ' from the internet nor from the server (a network without internet access and a server without' +
          ' the viewer\'s copies, or a proxy that alters them)');
    return;
  }

  axios
      .get(loaderUrl, {
        // The answer is script text to run, never JSON to parse
        responseType: 'text',
        transformResponse: [ function(data) { return data; } ]
      })
      .then(function(response) { RunLoaderScript(response.data); },
            function(error) {
              console.error('Cannot fetch ' + loaderUrl + ': ' + error);
              ReportLoaderFailure();
            });
}

if (typeof jQuery !== 'undefined') {
  jQuery(document).ready(LaunchViewer);
} else if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', LaunchViewer);
} else {
  LaunchViewer();
}
