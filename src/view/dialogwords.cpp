/*
 * Holds the dialog words of eleven languages as constant tables and hands them, word by word, to
 * SetDialogWord. A word is known only by its slot number, so a slot must mean the same thing in
 * each table, and the numbers in front of the lines are there to keep count. Compile-time checks
 * compare the number of tables with the last language and the number of filled slots with the
 * expected total. The tables are private to this code and reach the rest of the program only
 * through FillDialogWords.
 */
#include "view/dialogwords.h"

#include <array>

namespace sx {

namespace {

// One language's words by slot; a null slot is left unset, so the reader
// answers the English word there. Where a language had no word of its own
// the English one stands.
using TWordRow = std::array<const char*, kDialogWordCount>;

// Sets the meaning of each slot for the other rows, so a word may be reworded here but not moved.
// The same text can fill two slots: Value stands in 11 among the colour terms and again in 103
// after the gamma correction. Near pairs are separate too, such as Equalization in 23 and Equalize
// in 25, or Closing in 78 and Close in 119. The four sides are split, Left and Top in 29 and 30,
// Right and Bottom in 94 and 95. Slots run from 0 to 123.
constexpr TWordRow kEnglish = {
    /*   0 */ "Preview", "Original", "Result", "OK", "Cancel", "Lock preview", "Copy Result to Original",
    /*   7 */ "Contrast", "Brightness", "Hue", "Saturation", "Value", "Base color", "New color", "Luminosity",
    /*  15 */ "Red", "Green", "Blue", "Filter values", "Presets", "Divisor", "Load", "Save", "Equalization",
    /*  24 */ "Threshold", "Equalize", "Histogram", "Gray", "Light", "Left", "Top", "Width", "Height", "Color",
    /*  34 */ "Original image quantity", "Lens", "Refraction", "Parameters Preview", "Quality", "DCT method",
    /*  40 */ "Smoothing factor", "Gray scale", "Optimal Huffman", "Original size", "Compressed size", "Advanced",
    /*  46 */ "Progressive", "Compression", "Image index", "Photometric", "Scanned document info", "Name",
    /*  52 */ "Description", "Page name", "Page number", "of", "Horiz. Position (inch)", "Vert. Position (inch)",
    /*  58 */ "Colors", "Transparent", "Transparent color", "Interlaced", "Background", "Horiz. Position",
    /*  64 */ "Vert. Position", "Delay time", "Filter", "Wave", "Amplitude", "Wave length", "Phase", "Reflective",
    /*  72 */ "User filter", "Morphing filters", "Window size", "Maximum", "Minimum", "Opening", "Closing",
    /*  79 */ "Rotate", "Flip", "Horizontal", "Vertical", "Frequency domain image", "Select the region to clean",
    /*  85 */ "Clear", "Reset", "Animate", "Load filter", "Save filter", "Bump map", "Print", "Margins", "inches",
    /*  94 */ "Right", "Bottom", "Position", "Size", "Normal", "Fit to page", "Stretch to page", "Specified size",
    /* 102 */ "Gamma correction", "Value", "Print Setup", "Left Margin", "Top Margin", "Right Margin",
    /* 108 */ "Bottom Margin", "Location/size", "Top Left", "Top Center", "Top Right", "Center Left", "Center",
    /* 115 */ "Center Right", "Bottom Left", "Bottom Center", "Bottom Right", "Close", "Apply", "Measure Units",
    /* 122 */ "Units", "Rate"};

// Luminosità in slot 8 is the brightness, while the luminosity of slot 14 is Luminanza; the
// similar spelling invites a swap that no check here would notice. Alto in slot 30 is the top
// edge, and the height in 32 is Altezza. Slot 123 says Qualità, as slot 38 does, so a search for
// that word finds two places with different English counterparts, Rate and Quality. Bump map in
// slot 90 is the English term.
constexpr TWordRow kItalian = {
    /*   0 */ "Anteprima", "Originale", "Risultato", "OK", "Annulla", "Blocca anteprima",
    /*   6 */ "Copia risultato nell'originale", "Contrasto", "Luminosità", "Tonalità", "Saturazione", "Valore",
    /*  12 */ "Colore base", "Nuovo colore", "Luminanza", "Rosso", "Verde", "Blu", "Valori filtro", "Presettati",
    /*  20 */ "Divisore", "Carica", "Salva", "Equalizzazione", "Soglia", "Equalizza", "Istogramma", "Grigio", "Luce",
    /*  29 */ "Sinistra", "Alto", "Larghezza", "Altezza", "Colore", "Quantità immagine originale", "Lente",
    /*  36 */ "Rifrazione", "Anteprima parametri", "Qualità", "Metodo DCT", "Fattore di smussamento",
    /*  41 */ "Scala di grigi", "Huffman ottimale", "Dimensione originale", "Dimensione compressa", "Avanzate",
    /*  46 */ "Progressivo", "Compressione", "Indice immagine", "Fotometrico", "Informazioni documento acquisito",
    /*  51 */ "Nome", "Descrizione", "Nome pagina", "Numero pagina", "di", "Posizione orizz. (pollici)",
    /*  57 */ "Posizione vert. (pollici)", "Colori", "Trasparente", "Colore trasparente", "Interlacciato",
    /*  62 */ "Sottofondo", "Posizione orizz.", "Posizione vert.", "Tempo di ritardo", "Filtro", "Onda", "Ampiezza",
    /*  69 */ "Lunghezza d'onda", "Fase", "Riflettente", "Filtro utente", "Filtri morfologici",
    /*  74 */ "Dimensione finestra", "Massimo", "Minimo", "Apertura", "Chiusura", "Ruota", "Capovolgi",
    /*  81 */ "Orizzontale", "Verticale", "Immagine nel dominio della frequenza", "Seleziona la regione da pulire",
    /*  85 */ "Pulisci", "Ripristina", "Animazione", "Carica filtro", "Salva filtro", "Bump map", "Stampa",
    /*  92 */ "Margini", "pollici", "Destra", "Basso", "Posizione", "Dimensione", "Normale", "Adatta alla pagina",
    /* 100 */ "Estendi alla pagina", "Dimensione specificata", "Correzione gamma", "Valore", "Imposta stampa",
    /* 105 */ "Margine sinistro", "Margine superiore", "Margine destro", "Margine inferiore", "Posizione/dimensione",
    /* 110 */ "In alto a sinistra", "In alto al centro", "In alto a destra", "Al centro a sinistra", "Centro",
    /* 115 */ "Al centro a destra", "In basso a sinistra", "In basso al centro", "In basso a destra", "Chiudi",
    /* 120 */ "Applica", "Unità di misura", "Unità", "Qualità"};

// Schließen fills both slot 78, the counterpart of Closing beside Öffnen, and slot 119, the button
// word Close. Changing one of them must not carry over to the other. Spiegelnd in 71 and Spiegeln
// in 80 differ by one letter but answer Reflective and Flip. Slots 49, 83 and 90 hold the English
// text itself. Because they are filled, they do not follow a later change to kEnglish; such a
// change has to be repeated here.
constexpr TWordRow kGerman = {
    /*   0 */ "Vorschau", "Original", "Ergebnis", "OK", "Abbrechen", "Vorschau einfrieren",
    /*   6 */ "Ergebnis ins Original kopieren", "Kontrast", "Helligkeit", "Farbton", "Sättigung", "Wert",
    /*  12 */ "Grundfarbe", "Neue Farbe", "Luminanz", "Rot", "Grün", "Blau", "Filterwerte", "Voreinstellungen",
    /*  20 */ "Teiler", "Laden", "Speichern", "Ausgleich", "Schwellwert", "Ausgleichen", "Histogramm", "Grau",
    /*  28 */ "Licht", "Links", "Oben", "Breite", "Höhe", "Farbe", "Menge des Originalbildes", "Linse", "Brechung",
    /*  37 */ "Parametervorschau", "Qualität", "DCT-Methode", "Glättungsfaktor", "Graustufen", "Optimal Huffman",
    /*  43 */ "Originalgröße", "Komprimierte Größe", "Erweitert", "Progressiv", "Kompression", "Bildindex",
    /*  49 */ "Photometric", "Info zum gescannten Dokument", "Name", "Beschreibung", "Seitenname", "Seitennummer",
    /*  55 */ "von", "Horiz. Position (Zoll)", "Vert. Position (Zoll)", "Farben", "Transparent",
    /*  60 */ "Transparente Farbe", "Interlaced", "Hintergrund", "Horiz. Position", "Vert. Position", "Verzögerung",
    /*  66 */ "Filter", "Welle", "Amplitude", "Wellenlänge", "Phase", "Spiegelnd", "Benutzerfilter",
    /*  73 */ "Morphologische Filter", "Fenstergröße", "Maximum", "Minimum", "Öffnen", "Schließen", "Drehen",
    /*  80 */ "Spiegeln", "Horizontal", "Vertikal", "Frequency domain image", "Zu bereinigenden Bereich wählen",
    /*  85 */ "Löschen", "Zurücksetzen", "Abspielen", "Filter laden", "Filter speichern", "Bump map", "Drucken",
    /*  92 */ "Ränder", "Zoll", "Rechts", "Unten", "Position", "Größe", "Normal", "An Seite anpassen",
    /* 100 */ "Auf Seite strecken", "Angegebene Größe", "Gammakorrektur", "Wert", "Druckeinrichtung", "Linker Rand",
    /* 106 */ "Oberer Rand", "Rechter Rand", "Unterer Rand", "Lage/Größe", "Oben links", "Oben Mitte", "Oben rechts",
    /* 113 */ "Mitte links", "Mitte", "Mitte rechts", "Unten links", "Unten Mitte", "Unten rechts", "Schließen",
    /* 120 */ "Übernehmen", "Maßeinheiten", "Einheiten", "Rate"};

// Alto is the height here, in slot 32, whereas the same spelling in kItalian is the top edge in
// slot 30; copying between the two rows by look alone would mislabel a field. The top edge is
// Arriba in 29's neighbour, slot 30, and comes back in the placements from 110 to 112. Slot 62
// says Color de fondo, a background colour, where the English word is just Background. Slot 123
// keeps the English Rate.
constexpr TWordRow kSpanish = {
    /*   0 */ "Vista Previa", "Original", "Resultado", "Aceptar", "Cancelar", "Bloquear Vista Previa",
    /*   6 */ "Copiar resultado al original", "Contraste", "Brillo", "Tono", "Saturación", "Valor", "Color base",
    /*  13 */ "Color nuevo", "Luminosidad", "Rojo", "Verde", "Azul", "Valores del filtro", "Predefinidos", "Divisor",
    /*  21 */ "Cargar", "Guardar", "Ecualización", "Umbral", "Ecualizar", "Histograma", "Gris", "Luz", "Izquierda",
    /*  30 */ "Arriba", "Ancho", "Alto", "Color", "Cantidad de imagen original", "Lente", "Refracción",
    /*  37 */ "Vista previa de parámetros", "Calidad", "Método DCT", "Factor de suavizado", "Escala de grises",
    /*  42 */ "Huffman óptimo", "Tamaño original", "Tamaño comprimido", "Avanzado", "Progresivo", "Compresión",
    /*  48 */ "Índice de imagen", "Fotométrico", "Información del documento escaneado", "Nombre", "Descripción",
    /*  53 */ "Nombre de página", "Número de página", "de", "Posición horiz. (pulgadas)",
    /*  57 */ "Posición vert. (pulgadas)", "Colores", "Transparente", "Color transparente", "Entrelazado",
    /*  62 */ "Color de fondo", "Posición horiz.", "Posición vert.", "Tiempo de retardo", "Filtro", "Onda",
    /*  68 */ "Amplitud", "Longitud de onda", "Fase", "Reflectante", "Filtro de usuario", "Filtros morfológicos",
    /*  74 */ "Tamaño de ventana", "Máximo", "Mínimo", "Apertura", "Cierre", "Rotar", "Voltear", "Horizontal",
    /*  82 */ "Vertical", "Imagen en el dominio de la frecuencia", "Seleccione la región a limpiar", "Borrar",
    /*  86 */ "Restablecer", "Animado", "Cargar filtro", "Guardar filtro", "Mapa de relieve", "Imprimir", "Márgenes",
    /*  93 */ "pulgadas", "Derecha", "Abajo", "Posición", "Tamaño", "Normal", "Ajustar a la página",
    /* 100 */ "Estirar a la página", "Tamaño especificado", "Corrección gamma", "Valor", "Configurar impresión",
    /* 105 */ "Margen izquierdo", "Margen superior", "Margen derecho", "Margen inferior", "Ubicación/tamaño",
    /* 110 */ "Arriba izquierda", "Arriba centro", "Arriba derecha", "Centro izquierda", "Centro", "Centro derecha",
    /* 116 */ "Abajo izquierda", "Abajo centro", "Abajo derecha", "Cerrar", "Aplicar", "Unidades de medida",
    /* 122 */ "Unidades", "Rate"};

// Luminosité belongs to brightness in slot 8, and slot 14 has Luminance, the same split as in the
// Italian row. The preview is Prévisualisation in slots 0 and 5 but Aperçu in slot 37, so a change
// of term touches three places. The edges Haut and Bas in 30 and 95 turn into haute and basse in
// the margin names of 106 and 108, because those agree with Marge; the names are therefore written
// out whole and not put together from parts.
constexpr TWordRow kFrench = {
    /*   0 */ "Prévisualisation", "Original", "Résultat", "Ok", "Annuler", "Bloquer la prévisualisation",
    /*   6 */ "Copier le résultat dans l'original", "Contraste", "Luminosité", "Teinte", "Saturation", "Valeur",
    /*  12 */ "Couleur de base", "Nouvelle couleur", "Luminance", "Rouge", "Vert", "Bleu", "Valeurs du filtre",
    /*  19 */ "Prédéfinis", "Diviseur", "Charger", "Enregistrer", "Égalisation", "Seuil", "Égaliser",
    /*  26 */ "Histogramme", "Gris", "Lumière", "Gauche", "Haut", "Largeur", "Hauteur", "Couleur",
    /*  34 */ "Quantité de l'image originale", "Lentille", "Réfraction", "Aperçu des paramètres", "Qualité",
    /*  39 */ "Méthode DCT", "Facteur de lissage", "Niveaux de gris", "Huffman optimal", "Taille originale",
    /*  44 */ "Taille compressée", "Avancé", "Progressif", "Compression", "Index de l'image", "Photométrique",
    /*  50 */ "Infos du document numérisé", "Nom", "Description", "Nom de la page", "Numéro de page", "de",
    /*  56 */ "Position horiz. (pouces)", "Position vert. (pouces)", "Couleurs", "Transparent",
    /*  60 */ "Couleur transparente", "Entrelacé", "Couleur de fonds", "Position horiz.", "Position vert.", "Délai",
    /*  66 */ "Filtre", "Onde", "Amplitude", "Longueur d'onde", "Phase", "Réfléchissant", "Filtre utilisateur",
    /*  73 */ "Filtres morphologiques", "Taille de la fenêtre", "Maximum", "Minimum", "Ouverture", "Fermeture",
    /*  79 */ "Rotation", "Retourner", "Horizontal", "Vertical", "Image dans le domaine fréquentiel",
    /*  84 */ "Sélectionnez la région à nettoyer", "Effacer", "Réinitialiser", "Animé", "Charger le filtre",
    /*  89 */ "Enregistrer le filtre", "Carte de relief", "Imprimer", "Marges", "pouces", "Droite", "Bas", "Position",
    /*  97 */ "Taille", "Normal", "Ajuster à la page", "Étirer à la page", "Taille spécifiée", "Correction gamma",
    /* 103 */ "Valeur", "Configuration de l'impression", "Marge gauche", "Marge haute", "Marge droite",
    /* 108 */ "Marge basse", "Emplacement/taille", "En haut à gauche", "En haut au centre", "En haut à droite",
    /* 113 */ "Au centre à gauche", "Centre", "Au centre à droite", "En bas à gauche", "En bas au centre",
    /* 118 */ "En bas à droite", "Fermer", "Appliquer", "Unités de mesure", "Unités", "Rate"};

// Here Luminosidade is slot 14, the luminosity, and the brightness in slot 8 is Brilho, the other
// way round from the similar French and Italian words. The top edge is Topo in slot 30, while the
// margins and placements use Superior, as in 106 and 110 to 112. Slots 87 and 123 hold the English
// Animate and Rate as words of this row, so they are set like any translation and stay as they are
// if the English row changes.
constexpr TWordRow kPortuguese = {
    /*   0 */ "Visualizar", "Original", "Resultado", "OK", "Cancelar", "Bloquear Visualização",
    /*   6 */ "Copiar resultado para o original", "Contraste", "Brilho", "Matiz", "Saturação", "Valor", "Cor base",
    /*  13 */ "Nova cor", "Luminosidade", "Vermelho", "Verde", "Azul", "Valores do filtro", "Pré-definidos",
    /*  20 */ "Divisor", "Carregar", "Salvar", "Equalização", "Limiar", "Equalizar", "Histograma", "Cinza", "Luz",
    /*  29 */ "Esquerda", "Topo", "Largura", "Altura", "Cor", "Quantidade da imagem original", "Lente", "Refração",
    /*  37 */ "Visualizar parâmetros", "Qualidade", "Método DCT", "Fator de suavização", "Escala de cinza",
    /*  42 */ "Huffman ótimo", "Tamanho original", "Tamanho comprimido", "Avançado", "Progressivo", "Compressão",
    /*  48 */ "Índice da imagem", "Fotométrico", "Informações do documento digitalizado", "Nome", "Descrição",
    /*  53 */ "Nome da página", "Número da página", "de", "Posição horiz. (polegadas)", "Posição vert. (polegadas)",
    /*  58 */ "Cores", "Transparente", "Cor transparente", "Entrelaçado", "Cor de fundo", "Posição horiz.",
    /*  64 */ "Posição vert.", "Tempo de espera", "Filtro", "Onda", "Amplitude", "Comprimento de onda", "Fase",
    /*  71 */ "Reflexivo", "Filtro do usuário", "Filtros morfológicos", "Tamanho da janela", "Máximo", "Mínimo",
    /*  77 */ "Abertura", "Fechamento", "Girar", "Inverter", "Horizontal", "Vertical",
    /*  83 */ "Imagem no domínio da frequência", "Selecione a região a limpar", "Limpar", "Redefinir", "Animate",
    /*  88 */ "Carregar filtro", "Salvar filtro", "Mapa de relevo", "Imprimir", "Margens", "polegadas", "Direita",
    /*  95 */ "Inferior", "Posição", "Tamanho", "Normal", "Ajustar à página", "Esticar à página",
    /* 101 */ "Tamanho especificado", "Correção gama", "Valor", "Configurar impressão", "Margem esquerda",
    /* 106 */ "Margem superior", "Margem direita", "Margem inferior", "Posição/tamanho", "Superior esquerdo",
    /* 111 */ "Superior centro", "Superior direito", "Centro esquerdo", "Centro", "Centro direito",
    /* 116 */ "Inferior esquerdo", "Inferior centro", "Inferior direito", "Fechar", "Aplicar", "Unidades de medida",
    /* 122 */ "Unidades", "Rate"};

// The English words stand in slots 87 to 90 and again in 120 to 123, so a dialog that shows Apply
// or the measure units mixes both languages. Κλείσιμο serves twice, in slot 78 for Closing and in
// slot 119 for Close. Slots 23 and 25 differ only in their last letter, noun and verb, and keep
// the order Equalization, Threshold, Equalize. The literals are plain char text, so their bytes
// depend on the encoding this source is saved and compiled in.
constexpr TWordRow kGreek = {
    /*   0 */ "Προεπισκόπηση", "Πρωτότυπο", "Αποτέλεσμα", "ΟΚ", "Άκυρο", "Κλείδωμα προεπισκόπησης",
    /*   6 */ "Αντιγραφή αποτελέσματος στο πρωτότυπο", "Αντίθεση", "Λαμπρότητα", "Απόχρωση", "Κορεσμός", "Τιμή",
    /*  12 */ "Βασικό χρώμα", "Νέο χρώμα", "Φωτεινότητα", "Κόκκινο", "Πράσινο", "Μπλε", "Τιμές φίλτρου",
    /*  19 */ "Προρυθμίσεις", "Διαιρέτης", "Φόρτωση", "Αποθήκευση", "Εξισορρόπηση", "Κατώφλι", "Εξισορρόπησε",
    /*  26 */ "Ιστόγραμμα", "Γκρι", "Φως", "Αριστερά", "Πάνω", "Πλάτος", "Ύψος", "Χρώμα",
    /*  34 */ "Ποσότητα αρχικής εικόνας", "Φακός", "Διάθλαση", "Προεπισκόπηση παραμέτρων", "Ποιότητα",
    /*  39 */ "Μέθοδος DCT", "Συντελεστής εξομάλυνσης", "Κλίμακα του γκρι", "Βέλτιστο Huffman", "Αρχικό μέγεθος",
    /*  44 */ "Συμπιεσμένο μέγεθος", "Για προχωρημένους", "Προοδευτικό", "Συμπίεση", "Δείκτης εικόνας",
    /*  49 */ "Φωτομετρικό", "Πληροφορίες σαρωμένου εγγράφου", "Όνομα", "Περιγραφή", "Όνομα σελίδας",
    /*  54 */ "Αριθμός σελίδας", "από", "Οριζ. θέση (ίντσες)", "Κατακ. θέση (ίντσες)", "Χρώματα", "Διαφανές",
    /*  60 */ "Διαφανές χρώμα", "Πεπλεγμένο", "Χρώμα υποβάθρου", "Οριζ. θέση", "Κατακ. θέση", "Χρόνος καθυστέρησης",
    /*  66 */ "Φίλτρο", "Κύμα", "Εύρος", "Μήκος κύματος", "Φάση", "Ανακλαστικό", "Φίλτρο χρήστη",
    /*  73 */ "Μορφολογικά φίλτρα", "Μέγεθος παραθύρου", "Μέγιστο", "Ελάχιστο", "Άνοιγμα", "Κλείσιμο", "Περιστροφή",
    /*  80 */ "Αναστροφή", "Οριζόντια", "Κατακόρυφα", "Εικόνα στο πεδίο συχνοτήτων",
    /*  84 */ "Επιλέξτε την περιοχή καθαρισμού", "Καθαρισμός", "Επαναφορά", "Animate", "Load filter",
    /*  89 */ "Save filter", "Bump map", "Εκτύπωση", "Περιθώρια", "ίντσες", "Δεξιά", "Κάτω", "Θέση", "Μέγεθος",
    /*  98 */ "Κανονικό", "Προσαρμογή στη σελίδα", "Τέντωμα στη σελίδα", "Καθορισμένο μέγεθος", "Διόρθωση γάμμα",
    /* 103 */ "Τιμή", "Ρύθμιση εκτύπωσης", "Αριστερό περιθώριο", "Επάνω περιθώριο", "Δεξί περιθώριο",
    /* 108 */ "Κάτω περιθώριο", "Θέση/μέγεθος", "Πάνω αριστερά", "Πάνω κέντρο", "Πάνω δεξιά", "Κέντρο αριστερά",
    /* 114 */ "Κέντρο", "Κέντρο δεξιά", "Κάτω αριστερά", "Κάτω κέντρο", "Κάτω δεξιά", "Κλείσιμο", "Apply",
    /* 121 */ "Measure Units", "Units", "Rate"};

// Slot 18 is English as well, ahead of the run that starts at 87. The run cuts through groups that
// belong together: the left and top edges in 29 and 30 are translated, while Right and Bottom in
// 94 and 95 are not, and slot 11 has its own word for Value where 103 repeats the English one. A
// translation added later has to replace the English text in its own slot; inserting it would push
// each following word one slot on.
constexpr TWordRow kRussian = {
    /*   0 */ "Просмотр", "Оригинал", "Результат", "OK", "Отмена", "Блокировать", "Копировать результат в оригинал",
    /*   7 */ "Контраст", "Яркость", "Оттенок", "Насыщенность", "Значение", "Базовый цвет", "Новый цвет",
    /*  14 */ "Светимость", "Красный", "Зеленый", "Синий", "Filter values", "Заданный", "Делитель", "Загрузить",
    /*  22 */ "Сохранить", "Выравнивание", "Порог", "Выровнять", "Гистограмма", "Серый", "Свет", "Слева", "Сверху",
    /*  31 */ "Ширина", "Высота", "Цвет", "Количество исходного изображения", "Линза", "Преломление",
    /*  37 */ "Просмотр параметров", "Качество", "Метод DCT", "Коэффициент сглаживания", "Оттенки серого",
    /*  42 */ "Оптимальный Хаффман", "Исходный размер", "Сжатый размер", "Дополнительно", "Прогрессивный", "Сжатие",
    /*  48 */ "Номер изображения", "Фотометрия", "Сведения о сканированном документе", "Имя", "Описание",
    /*  53 */ "Имя страницы", "Номер страницы", "из", "Гориз. позиция (дюймы)", "Верт. позиция (дюймы)", "Цвета",
    /*  59 */ "Прозрачный", "Прозрачный цвет", "Чересстрочный", "Фон", "Гориз. позиция", "Верт. позиция",
    /*  65 */ "Время задержки", "Фильтр", "Волна", "Амплитуда", "Длина волны", "Фаза", "Отражение",
    /*  72 */ "Пользовательский фильтр", "Морфологические фильтры", "Размер окна", "Максимум", "Минимум",
    /*  77 */ "Размыкание", "Замыкание", "Повернуть", "Отразить", "По горизонтали", "По вертикали",
    /*  83 */ "Изображение в частотной области", "Выберите область для очистки", "Очистить", "Сброс",
    // From here on the English words.
    /*  87 */ "Animate", "Load filter", "Save filter", "Bump map", "Print", "Margins", "inches", "Right", "Bottom",
    /*  96 */ "Position", "Size", "Normal", "Fit to page", "Stretch to page", "Specified size", "Gamma correction",
    /* 103 */ "Value", "Print Setup", "Left Margin", "Top Margin", "Right Margin", "Bottom Margin", "Location/size",
    /* 110 */ "Top Left", "Top Center", "Top Right", "Center Left", "Center", "Center Right", "Bottom Left",
    /* 117 */ "Bottom Center", "Bottom Right", "Close", "Apply", "Measure Units", "Units", "Rate"};

// Spiegelend in slot 71 and Spiegelen in slot 80 are one letter apart, the first for Reflective
// and the second for Flip. Sluiting in 78 and Sluiten in 119 are a similar pair, for Closing and
// Close. The unit is inch in 93 as well as inside the labels of 56 and 57, so another term would
// need three changes. Slots 61, 90 and 123 carry the English text, and some words, such as Lens in
// 35 and Opening in 77, are simply spelled alike in both languages.
constexpr TWordRow kDutch = {
    /*   0 */ "Voorbeeld", "Origineel", "Resultaat", "OK", "Annuleren", "Voorbeeld op slot",
    /*   6 */ "Resultaat naar origineel kopiëren", "Contrast", "Helderheid", "Tint", "Verzadiging", "Waarde",
    /*  12 */ "Basiskleur", "Nieuwe kleur", "Luminantie", "Rood", "Groen", "Blauw", "Filterwaarden", "Instellingen",
    /*  20 */ "Deler", "Laden", "Opslaan", "Egalisatie", "Drempel", "Egaliseren", "Histogram", "Grijs", "Licht",
    /*  29 */ "Links", "Boven", "Breedte", "Hoogte", "Kleur", "Hoeveelheid origineel beeld", "Lens", "Breking",
    /*  37 */ "Voorbeeld parameters", "Kwaliteit", "DCT-methode", "Afvlakkingsfactor", "Grijswaarden",
    /*  42 */ "Optimale Huffman", "Oorspronkelijke grootte", "Gecomprimeerde grootte", "Geavanceerd", "Progressief",
    /*  47 */ "Compressie", "Beeldindex", "Fotometrisch", "Info gescand document", "Naam", "Omschrijving",
    /*  53 */ "Paginanaam", "Paginanummer", "van", "Horiz. positie (inch)", "Vert. positie (inch)", "Kleuren",
    /*  59 */ "Transparant", "Transparante kleur", "Interlaced", "Achtergrond", "Horiz. positie", "Vert. positie",
    /*  65 */ "Vertraging", "Filter", "Golf", "Amplitude", "Golflengte", "Fase", "Spiegelend", "Gebruikersfilter",
    /*  73 */ "Morfologische filters", "Venstergrootte", "Maximum", "Minimum", "Opening", "Sluiting", "Roteren",
    /*  80 */ "Spiegelen", "Horizontaal", "Verticaal", "Beeld in frequentiedomein", "Selecteer het te reinigen gebied",
    /*  85 */ "Wissen", "Herstellen", "Animeren", "Filter laden", "Filter opslaan", "Bump map", "Afdrukken", "Marges",
    /*  93 */ "inch", "Rechts", "Onder", "Positie", "Grootte", "Normaal", "Passend op pagina", "Uitrekken tot pagina",
    /* 101 */ "Opgegeven grootte", "Gammacorrectie", "Waarde", "Afdrukinstelling", "Linkermarge", "Bovenmarge",
    /* 107 */ "Rechtermarge", "Ondermarge", "Plaats/grootte", "Linksboven", "Midden boven", "Rechtsboven",
    /* 113 */ "Midden links", "Midden", "Midden rechts", "Linksonder", "Midden onder", "Rechtsonder", "Sluiten",
    /* 120 */ "Toepassen", "Maateenheden", "Eenheden", "Rate"};

// English words are scattered through this row and not gathered at its end: slots 19, 51, 55, 57,
// 64, 90, 93 and 121 to 123. Paired labels can therefore differ in language, as in 56, which gives
// the unit as tum, and 57, which gives it as inch. Both Utjämning in 23 and Utjämna in 25 are
// translated, noun before verb, with the threshold between them. Slot 37 builds on the preview
// word of slot 0, Granska, so the two should change together.
constexpr TWordRow kSwedish = {
    /*   0 */ "Granska", "Original", "Resultat", "OK", "Avbryt", "Lås granskning", "Kopiera resultat till original",
    /*   7 */ "Kontrast", "Ljusstyrka", "Nyans", "Mättnad", "Värde", "Grundfärg", "Ny färg", "Luminans", "Röd",
    /*  16 */ "Grön", "Blå", "Filtervärden", "Presets", "Divisor", "Ladda", "Spara", "Utjämning", "Tröskel",
    /*  25 */ "Utjämna", "Histogram", "Grå", "Ljus", "Vänster", "Topp", "Bredd", "Höjd", "Färg",
    /*  34 */ "Originalbildens mängd", "Lins", "Brytning", "Granska parametrar", "Kvalitet", "DCT-metod",
    /*  40 */ "Utjämningsfaktor", "Gråskala", "Optimal Huffman", "Originalstorlek", "Komprimerad storlek",
    /*  45 */ "Avancerat", "Progressiv", "Komprimering", "Bildindex", "Fotometrisk", "Info om skannat dokument",
    /*  51 */ "Name", "Beskrivning", "Sidnamn", "Sidnummer", "of", "Horis. position (tum)", "Vert. Position (inch)",
    /*  58 */ "Färger", "Transparent", "Transparent färg", "Sammanflätad", "Bakgrund", "Horis. position",
    /*  64 */ "Vert. Position", "Fördröjning", "Filter", "Våg", "Amplitud", "Våglängd", "Fas", "Reflekterande",
    /*  72 */ "Användarfilter", "Morfologiska filter", "Fönsterstorlek", "Maximum", "Minimum", "Öppning",
    /*  78 */ "Stängning", "Rotera", "Vänd", "Horisontell", "Vertikal", "Bild i frekvensdomänen",
    /*  84 */ "Välj området som ska rensas", "Rensa", "Återställ", "Animation", "Ladda filter", "Spara filter",
    /*  90 */ "Bump map", "Skriv ut", "Marginaler", "inches", "Höger", "Botten", "Position", "Storlek", "Normal",
    /*  99 */ "Anpassa till sida", "Sträck till sida", "Angiven storlek", "Gammakorrigering", "Värde",
    /* 104 */ "Utskriftsformat", "Vänstermarginal", "Toppmarginal", "Högermarginal", "Bottenmarginal",
    /* 109 */ "Placering/storlek", "Överst till vänster", "Överst i mitten", "Överst till höger",
    /* 113 */ "Mitten till vänster", "Mitten", "Mitten till höger", "Nederst till vänster", "Nederst i mitten",
    /* 118 */ "Nederst till höger", "Stäng", "Verkställ", "Measure Units", "Units", "Rate"};

// The one row with an unset slot, its last. Unlike the slots where other rows repeat an English
// word, this one follows kEnglish by itself when that word changes. Writing the null out shows
// that the gap is meant, though leaving it off would give the same array. Putting a word there
// also means correcting the total in the count check below. The side words change form with use,
// Lewo in slot 29 but Lewy in 105 and 110, so the longer labels are complete entries of their own.
constexpr TWordRow kPolish = {
    /*   0 */ "Podgląd", "Oryginał", "Wynik", "OK", "Anuluj", "Zablokuj podgląd", "Kopiuj wynik do oryginału",
    /*   7 */ "Kontrast", "Jasność", "Odcień", "Nasycenie", "Wartość", "Kolor bazowy", "Nowy kolor", "Luminancja",
    /*  15 */ "Czerwony", "Zielony", "Niebieski", "Wartości filtra", "Wartości domyślne", "Dzielnik", "Wczytaj",
    /*  22 */ "Zapisz", "Wyrównanie", "Próg", "Wyrównaj", "Histogram", "Szary", "Światło", "Lewo", "Góra",
    /*  31 */ "Szerokość", "Wysokość", "Kolor", "Ilość obrazu oryginalnego", "Soczewka", "Załamanie",
    /*  37 */ "Podgląd parametrów", "Jakość", "Metoda DCT", "Współczynnik wygładzania", "Skala szarości",
    /*  42 */ "Optymalny Huffman", "Rozmiar oryginalny", "Rozmiar po kompresji", "Zaawansowane", "Progresywny",
    /*  47 */ "Kompresja", "Indeks obrazu", "Fotometria", "Informacje o zeskanowanym dokumencie", "Nazwa", "Opis",
    /*  53 */ "Nazwa strony", "Numer strony", "z", "Poz. pozioma (cale)", "Poz. pionowa (cale)", "Kolory",
    /*  59 */ "Przezroczysty", "Kolor przezroczysty", "Z przeplotem", "Tło", "Poz. pozioma", "Poz. pionowa",
    /*  65 */ "Opóźnienie", "Filtr", "Fala", "Amplituda", "Długość fali", "Faza", "Odbijający", "Filtr użytkownika",
    /*  73 */ "Filtry morfologiczne", "Rozmiar okna", "Maksimum", "Minimum", "Otwarcie", "Zamknięcie", "Obróć",
    /*  80 */ "Odbij", "Poziomo", "Pionowo", "Obraz w dziedzinie częstotliwości", "Zaznacz obszar do oczyszczenia",
    /*  85 */ "Wyczyść", "Resetuj", "Animuj", "Wczytaj filtr", "Zapisz filtr", "Mapa wypukłości", "Drukuj",
    /*  92 */ "Marginesy", "cale", "Prawo", "Dół", "Pozycja", "Rozmiar", "Normalny", "Dopasuj do strony",
    /* 100 */ "Rozciągnij na stronę", "Określony rozmiar", "Korekcja gamma", "Wartość", "Ustawienia wydruku",
    /* 105 */ "Lewy margines", "Górny margines", "Prawy margines", "Dolny margines", "Położenie/rozmiar",
    /* 110 */ "Lewy górny", "Środkowy górny", "Prawy górny", "Lewy środkowy", "Środek", "Prawy środkowy",
    /* 116 */ "Lewy dolny", "Środkowy dolny", "Prawy dolny", "Zamknij", "Zastosuj", "Jednostki miary", "Jednostki",
    // No word of its own for the rate: the reader answers the English one.
    /* 123 */ nullptr};

// In language order, English first.
constexpr const TWordRow* kRows[] = {&kEnglish, &kItalian, &kGerman, &kSpanish, &kFrench, &kPortuguese,
                                     &kGreek,   &kRussian, &kDutch,  &kSwedish, &kPolish};
// Eleven rows, so msPolish has to be 11. FillDialogWords subtracts one from the language to find
// its row, and this check keeps the highest language on the last row, number 10. Without it a
// forgotten row would have the loop read past the end of the table. A language added after Polish
// needs its row in kRows, its term in the sum below and a new upper bound both here and in the
// loop. The check sees only the number of rows, not their order.
static_assert(std::size(kRows) == msPolish);

// A row that ran short would leave its last slots unset.
constexpr int WordsIn(const TWordRow& row) {
    // Must be a compile-time sum, since the assertion below calls this function while the program
    // is being built.
    int n = 0;
    // The comparison adds 1 for a word and 0 for a null, wherever in the row it stands. Slots that
    // an initializer leaves out are null as well, which is how a missing word shows up.
    for (const char* w : row) n += w != nullptr;
    // 124 for a full row and 123 for kPolish.
    return n;
}
// Ten full rows and one that lacks a single word: with 124 slots that is 10 * 124 + 123 = 1363.
// Dropping one word from kDutch, say, gives 1362 and the build stops, while a word too many
// already fails as an excess initializer. Only the total is compared, so two words in the wrong
// order pass, and so does a gap in one row made up for by filling the Polish one. If the last
// Polish slot gets a word, the - 1 has to go.
static_assert(WordsIn(kEnglish) + WordsIn(kItalian) + WordsIn(kGerman) + WordsIn(kSpanish) + WordsIn(kFrench) +
                  WordsIn(kPortuguese) + WordsIn(kGreek) + WordsIn(kRussian) + WordsIn(kDutch) +
                  WordsIn(kSwedish) + WordsIn(kPolish) ==
              10 * kDialogWordCount + kDialogWordCount - 1);

} // namespace

// Passes each word of each row to SetDialogWord under its language and slot number. Until this has
// run, none of the words above have been set from here. It keeps no state, so a second call hands
// over the same words again and would write over any set differently in between. The pointers lead
// to string literals, which live as long as the program, so nothing has to be freed afterwards.
void FillDialogWords() {
    // Both language bounds are included, unlike the slot bound, because languages are numbered up
    // to and including msPolish while slots count from 0. For language 11 and slot 122 the row is
    // kRows[10] and its word is passed on; for slot 123 the pointer is null, the condition fails
    // and no call is made, which is what leaves that slot unset.
    for (int language = msEnglish; language <= msPolish; ++language)
        for (int i = 0; i < kDialogWordCount; ++i)
            if (const char* word = (*kRows[language - 1])[static_cast<size_t>(i)]) SetDialogWord(language, i, word);
}

} // namespace sx
