(function(w){var K=w.Kelvor=w.Kelvor||{};K.client=true;K.ready=function(f){document.addEventListener("deviceready",f,false)};})(window);
